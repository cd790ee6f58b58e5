/*
 * Keeps every text the oscilloscope window and its picture bar show as a TextPair constant, with
 * the Chinese text first and the English second. Callers pick one with Text() and the drive's
 * current language. Because each constant is inline, it is one object however many files include
 * this header. Where a text has %1, %2 and so on, QString::arg fills them in number order, so both
 * texts of a pair must keep the same placeholders.
 */
#pragma once
// Texts of the oscilloscope window (TForm5) and its pages, in both languages.
#include "core/TextPair.h"

namespace ordalis::scopetext {

inline const TextPair kCaption{"示波器", "Oscilloscope"};
inline const TextPair kGroupBox2{"参数选项", "Parameter option"};
inline const TextPair kTabSheet3{"跟踪设置", "Trace Setting"};
// %1 is the channel number 1 to 6, filled in when the trace page's labels are set.
inline const TextPair kChannel{"通道%1：", "Chn_%1:"};
// The doubled ampersand shows as one ampersand in the group box title instead of marking a
// shortcut key.
inline const TextPair kGroupBox3{"触发及时间设置", "Trige&&TraceTimeSetting"};
inline const TextPair kCheckBox1{"单次触发", "Single Trige"};
inline const TextPair kCheckBox2{"自动设置", "Auto Setting"};
inline const TextPair kLabel13{"跟踪时间:", "Trace time:"};
inline const TextPair kLabel14{"采样时间:", "Sample time:"};
inline const TextPair kButton10{"开始跟踪", "StartTrace"};
inline const TextPair kButton11{"停止跟踪", "StopTrace"};
inline const TextPair kButton12{"触发设置", "Trigger setting"};
// Shown in a prompt box, not the status bar, when Start finds no channel with a variable.
inline const TextPair kNoChannel{"至少有一个通道有监视量才能启动监视", "Select at least one channel variable!"};

// Signal source and the gain pages.
inline const TextPair kGroupBox1{"信号源", "Signal source"};
inline const TextPair kTabSheet1{"函数发生器", "Fun gen"};
inline const TextPair kTabSheet2{"轨迹产生器", "Traj gen"};
inline const TextPair kLabel1{"运行模式：", "Run Mode:"};
inline const TextPair kLabel2{"曲线类型：", "Curve type:"};
inline const TextPair kLabel3{"幅值：", "Amp:"};
inline const TextPair kLabel4{"频率：", "Frq:"};
inline const TextPair kButton2{"开始", "Start"};
inline const TextPair kButton3{"停止", "Stop"};
// One text holding several combo box items, joined by carriage return and line feed.
inline const TextPair kComboBox1{"位置\r\n速度\r\n电流", "Position\r\nSpeed\r\nTorque"};
inline const TextPair kComboBox2{"梯形\r\n正弦", "Trapezoid\r\nSin"};
inline const TextPair kTabSheet4{"增益参数", "Gain"};
inline const TextPair kTabSheet5{"限制参数", "Limit"};
inline const TextPair kTabSheet6{"监视参数", "Monitor"};
inline const TextPair kTabSheet7{"其它", "Other Setting"};

// Our own: export, status bar, input checks.
inline const TextPair kSaveCsv{"保存CSV", "Save CSV"};
inline const TextPair kSavePng{"保存图片", "Save PNG"};
inline const TextPair kClearCursors{"清除光标", "Clear cursors"};
inline const TextPair kCsvFilter{"CSV 文件 (*.csv)", "CSV files (*.csv)"};
inline const TextPair kPngFilter{"PNG 图片 (*.png)", "PNG pictures (*.png)"};
// %1 is the written path; in kSaveFailed %2 is the file error text in the same language.
inline const TextPair kSaved{"已保存 %1", "Saved %1"};
inline const TextPair kSaveFailed{"无法写入 %1：%2", "Could not write %1: %2"};
// Given when CSV export finds no capture or PNG export finds no plot.
inline const TextPair kNothingToSave{"还没有采集数据", "No capture yet"};
// %1 is the seconds since the start, with two decimals.
inline const TextPair kWaiting{"等待记录器完成记录…  %1 s", "Waiting for the recorder…  %1 s"};
// %1 is the samples received so far, %2 the samples to transfer, %3 the seconds since the start.
inline const TextPair kTransferring{"传输采样 %1 / %2  (%3 s)", "Transferring samples %1 of %2  (%3 s)"};
// %1 the capture's date and time, %2 the drive it came from (kDriveAt).
inline const TextPair kDrawn{"%1 采集自 %2：%3 个采样，传输 %4 s", "Drawn at %1 from %2: %3 samples, transfer %4 s"};
inline const TextPair kDriveAt{"%1（地址 %2）", "%1 at address %2"};

// The picture bar: views of the capture, the reference capture.
inline const TextPair kSpectrum{"频谱", "Spectrum"};
inline const TextPair kDecibel{"dB", "dB"};
inline const TextPair kKeepReference{"设为参考", "Keep as reference"};
inline const TextPair kLoadReference{"载入参考…", "Load reference…"};
inline const TextPair kClearReference{"清除参考", "Clear reference"};
inline const TextPair kReferenceLabel{"参考：%1", "Reference: %1"};
// %1 the factor the reference's time is drawn at.
inline const TextPair kReferenceOwnScale{"（时基不同：按自身时间，以 %1 倍绘制）",
                                         " (other time base: its own time, drawn at %1 x)"};
inline const TextPair kReferenceLoaded{"已载入参考 %1", "Reference loaded from %1"};
inline const TextPair kReferenceUnreadable{"无法读取 %1", "Could not read %1"};
// %2 is the line the reader rejected; a line number of zero uses kReferenceNoHeader instead.
inline const TextPair kReferenceNotCapture{"%1 不是本程序导出的采集文件（第 %2 行）",
                                           "%1 is not a capture this program exported (line %2)"};
inline const TextPair kReferenceNoHeader{"%1 不是本程序导出的采集文件（缺少文件头）",
                                         "%1 is not a capture this program exported (header missing)"};
// %2 the largest size in MB.
inline const TextPair kReferenceTooLarge{"%1 超过任何采集的大小（大于 %2 MB），未读取",
                                         "%1 is larger than any capture (over %2 MB): not read"};
// The plot's title, kept apart from kSpectrum, which is the bar button's text.
inline const TextPair kSpectrumTitle{"频谱", "Spectrum"};
// Added after a dash to the spectrum title when any channel has a spectrum.
inline const TextPair kPeak{"峰值", "peak"};
// A channel's peak line when its spectrum has no peak bin.
inline const TextPair kNoPeak{"无峰值", "no peak"};
inline const TextPair kFrequencyTitle{"频率(Hz)", "Frequency (Hz)"};
inline const TextPair kStopped{"已停止", "Stopped"};
// %1 is the answer's length in bytes, %2 the bytes of one set of channel values.
inline const TextPair kBadAnswer{"采样应答 %1 字节与通道组（每组 %2 字节）不符，采集中止",
                                 "A sample answer of %1 bytes does not fit the channel set (%2 bytes a set): capture ended"};
inline const TextPair kNoAnswer{"驱动器无应答，采集中止", "The drive stopped answering: capture ended"};
inline const TextPair kReplaced{"跟踪设置已更改，采集中止", "Trace settings changed: capture ended"};
// %1 is the status the drive answered with.
inline const TextPair kRefused{"驱动器拒绝跟踪请求（代码 %1），采集中止", "The drive refused a trace request (code %1): capture ended"};
// 132 is the link's own status for error answers to every re-send, not a drive's code.
inline const TextPair kRefusedRepeatedly{"驱动器对跟踪请求及每次重发都回答错误，采集中止",
                                         "The drive answered a trace request and every re-send with an error: capture ended"};
inline const TextPair kOutOfStep{"记录器未完成时收到采样应答，采集中止",
                                 "Samples arrived before the recorder completed: capture ended"};
inline const TextPair kNoSampling{"记录器容量尚未读出，请稍后再试", "The recorder's capacity is not known yet: try again"};
inline const TextPair kNotSent{"没有连接驱动器", "No drive connected"};
// Given both when the set-up on showing and when Start is not sent because a parameter file is
// being written.
inline const TextPair kWritingBack{"正在写入参数文件，请稍后再采集", "A parameter file is being written: capture later"};
inline const TextPair kFileLoad{"参数文件写入驱动器，采集中止", "A parameter file is written into the drive: capture ended"};
inline const TextPair kDropped{"连接已结束，采集中止", "The connection ended: capture ended"};
inline const TextPair kNotInteger{"'%1' 不是有效的整数", "'%1' is not a valid integer value"};
inline const TextPair kOutOfRange{"%1 超出范围 %2…%3", "%1 is out of range %2…%3"};

}  // namespace ordalis::scopetext
