#pragma once
// Texts of the configuration export and the compare window, Chinese and English.
#include "core/TextPair.h"

namespace ordalis::ConfigTexts {

inline const TextPair kExportTitle{"导出配置", "Export configuration"};
inline const TextPair kCompareTitle{"与文件比较", "Compare with file"};
inline const TextPair kFilter{"配置文件", "Configuration"};
inline const TextPair kReading{"正在读取驱动器的配置…", "Reading the drive's configuration…"};
// %1: the refusal or "no answer".
inline const TextPair kReadFailed{"驱动器的配置未能读取: %1", "The drive's configuration could not be read: %1"};
// %1: file name; the reader's English detail follows on the next line.
inline const TextPair kBadFile{"配置文件 %1 无法使用:", "The configuration file %1 cannot be used:"};
// %1: the file's model, %2: the drive's.
inline const TextPair kCrossModel{"文件是型号 %1 的配置,当前驱动器是 %2。\n仍然比较吗?只有此型号具有的参数可以写入。",
                                  "The file is a configuration of a %1; the drive is a %2.\nCompare anyway? Only "
                                  "the parameters this model has can be written."};
inline const TextPair kSaveEeprom{"保存到EEPROM吗?", "Save to EEPROM?"};

// The compare window.
inline const TextPair kParameter{"参数", "Parameter"};
inline const TextPair kUnit{"单位", "Unit"};
inline const TextPair kDrive{"驱动器", "Drive"};
inline const TextPair kFile{"文件", "File"};
inline const TextPair kState{"状态", "State"};
// %1: file name, %2: how many values differ.
inline const TextPair kSummary{"文件 %1: %2 项与驱动器不同", "File %1: %2 value(s) differ from the drive"};
inline const TextPair kWriteSelected{"写入所选", "Write selected"};
inline const TextPair kClose{"关闭", "Close"};
inline const TextPair kEqual{"相同", "equal"};
inline const TextPair kDiffers{"不同", "differs"};
inline const TextPair kNotInFile{"文件中没有", "not in the file"};
inline const TextPair kNotOnModel{"此型号没有,不写入", "not on this model, not written"};
// %1: the accepted values.
inline const TextPair kOutOfRange{"超出范围 (%1),不写入", "out of range (%1), not written"};
inline const TextPair kVerified{"已写入并核对", "written and verified"};
// %1: the drive's code, %2: the drive's value.
inline const TextPair kRefusedKeeps{"被拒绝,代码 %1;驱动器保持 %2", "refused, code %1; the drive keeps %2"};
inline const TextPair kNoAnswer{"无应答", "no answer"};
inline const TextPair kNotSent{"无法发送", "not sent"};
// %1: the value the drive reports.
inline const TextPair kReportsOther{"已写入,但驱动器报告 %1", "written but the drive reports %1"};
// %1: the drive's code for the read.
inline const TextPair kUnverified{"已写入,未能核对 (读取被拒绝,代码 %1)", "written, not verified (the read was refused, code %1)"};
inline const TextPair kWriting{"写入中…", "writing…"};

}  // namespace ordalis::ConfigTexts
