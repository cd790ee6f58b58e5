/*
 * Builds the names and the refusal messages that tell the user about a parameter. A parameter's
 * name comes first from a fixed table of window captions in both languages, then from the log
 * names in ParamNames. ParameterNumberAndName puts the number in front of that name in brackets,
 * and both refusal texts start from it. Each refusal text then picks one of two wordings: the
 * link's own status or code 0 for error answers to every re-send, or the drive's condition code
 * printed as a number.
 */
#include "core/WriteTexts.h"

#include <iterator>

#include "core/TextPair.h"
#include "link/Codec.h"
#include "link/CommandRecord.h"
#include "model/ParameterMirror.h"

namespace ordalis {

namespace {

// One caption of a parameter in both languages; kNames is searched from the top, so the first
// entry for an id wins.
struct NamedParameter {
    uint16_t id;
    TextPair name;
};

// The parameters the windows write, by the captions the user knows them under.
constexpr NamedParameter kNames[] = {
    {pid::Cp, {"Cp", "Cp"}},
    {pid::Ci, {"Ci", "Ci"}},
    {pid::IdleDelay, {"半流延时", "idle-current delay"}},
    {pid::Vp, {"Vp", "Vp"}},
    {pid::Vi, {"Vi", "Vi"}},
    {pid::Pp, {"Pp", "Pp"}},
    {pid::Vff, {"Vff", "Vff"}},
    {pid::PulseMode, {"脉冲输入方式", "pulse input mode"}},
    {pid::Smoothing, {"平滑时间常数", "smoothing time constant"}},
    {pid::PulseOptions, {"脉冲输入选项", "pulse input options"}},
    {pid::Ls, {"Ls", "Ls"}},
    {pid::Rs, {"Rs", "Rs"}},
    {pid::Res1Amplitude, {"共振区1幅值", "resonance zone 1 amplitude"}},
    {pid::Res1Phase, {"共振区1相位", "resonance zone 1 phase"}},
    {pid::Res2Amplitude, {"共振区2幅值", "resonance zone 2 amplitude"}},
    {pid::Res2Phase, {"共振区2相位", "resonance zone 2 phase"}},
    {pid::MicroStep, {"内部细分数", "internal micro-step"}},
    {pid::IdleCurrent, {"半流比例", "idle current"}},
    {pid::StatusWord, {"状态字", "status word"}},
    {pid::GeneratorSpeed, {"内部速度", "speed generator speed"}},
    {pid::WorkMode, {"工作模式", "work mode"}},
};

// Empty for an id past the log table, a null entry, or an entry marked "Not identified"; otherwise
// the trimmed log name.
QString LogName(uint16_t id) {
    if (id >= std::size(ParamNames) || !ParamNames[id]) return {};
    const QString name = QString::fromUtf8(ParamNames[id]).trimmed();
    if (name.contains(QLatin1String("Not identified"))) return {};
    return name;
}

}  // namespace

QString ParameterDisplayName(uint8_t languageIndex, uint16_t id) {
    // The caption table is searched before the log names, so pid::Cp gives "Cp" in either language
    // even when it also has a log name.
    for (const NamedParameter& n : kNames)
        if (n.id == id) return n.name.Text(languageIndex);
    return LogName(id);
}

QString ParameterNumberAndName(uint8_t languageIndex, uint16_t id) {
    QString parameter = QString::number(id);
    const QString name = ParameterDisplayName(languageIndex, id);
    // Language index 1 gets ASCII brackets with a space before them; any other index gets
    // full-width brackets. With no name the number stands alone, e.g. "99".
    if (!name.isEmpty()) parameter += languageIndex == 1 ? " (" + name + ")" : "（" + name + "）";
    return parameter;
}

namespace {
// Error answers to every re-send: the link gives its own status 132 for them, which is no
// code of the drive's. An error answer is a damaged one or carries the drive's code 1.
const TextPair kEveryResend{"对该%1及每次重发都回答错误（代码 1 或答复损坏）",
                            "it answered the %1 and every re-send with an error (code 1 or a damaged answer)"};
// The verb put into kEveryResend's %1, so one sentence serves both writes and reads.
const TextPair kWrite{"写入", "write"};
const TextPair kRead{"读取", "read"};
}  // namespace

QString WriteRefusedText(uint8_t languageIndex, uint16_t id, uint16_t status) {
    const QString parameter = ParameterNumberAndName(languageIndex, id);
    // Failed is the link's status for error answers to every re-send; every other status is taken
    // as the drive's condition code.
    if (status == Failed) {
        const TextPair refused{"驱动器拒绝写入参数 %1：%2，驱动器保留原值。",
                               "The drive refused the write of parameter %1: %2, and keeps its old value."};
        // The verb goes into kEveryResend first; the whole phrase then fills %2. The two-argument
        // arg() substitutes both in one pass, so a '%' in the parameter text is not expanded
        // again.
        return refused.Text(languageIndex).arg(parameter, kEveryResend.Text(languageIndex).arg(kWrite.Text(languageIndex)));
    }
    const TextPair refused{"驱动器拒绝写入参数 %1（代码 %2），驱动器保留原值。",
                           "The drive refused the write of parameter %1 (code %2) and keeps its old value."};
    // For example, status 3 gives "(code 3)".
    return refused.Text(languageIndex).arg(parameter, QString::number(status));
}

QString ReadRefusedText(uint8_t languageIndex, uint16_t id, uint8_t code) {
    const QString parameter = ParameterNumberAndName(languageIndex, id);
    // Code 0 does for reads what Failed does for writes: no drive code, so the re-send wording is
    // used with the verb "read".
    if (code == 0) {
        const TextPair refused{"驱动器拒绝读取参数 %1：%2。", "The drive refused the read of parameter %1: %2."};
        return refused.Text(languageIndex).arg(parameter, kEveryResend.Text(languageIndex).arg(kRead.Text(languageIndex)));
    }
    const TextPair refused{"驱动器拒绝读取参数 %1（代码 %2）。", "The drive refused the read of parameter %1 (code %2)."};
    return refused.Text(languageIndex).arg(parameter, QString::number(code));
}

}  // namespace ordalis
