/*
 * Holds the single table of drive parameters and the conversions between a raw value and the text
 * a user sees or types. Lookups search the table by id or by name. InRange checks a raw value
 * against the entry's choices or range. ShownValue and RangeDescription turn raw values into
 * display text. ParseValue works the other way: it tries a raw integer first, then a decimal
 * number followed by a unit. It checks the unit with UnitMatches and scales the number to raw with
 * DivideRounded, using the entry's own rounding.
 */
#include "core/ParameterCatalogue.h"

#include <QStringList>
#include <array>
#include <limits>

#include "core/DecimalValue.h"
#include "model/ModelFamily.h"

namespace ordalis {

namespace {

using A = ParamAccess;
using M = ModelSet;
using S = Shown;
using R = ToRaw;

// Full 16- and 32-bit ranges for entries that take any value the register can hold. kGain stops at
// the int16 maximum but excludes negatives.
constexpr ValueRange kI16{std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
constexpr ValueRange kU16{0, std::numeric_limits<uint16_t>::max()};
constexpr ValueRange kI32{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
constexpr ValueRange kGain{0, 32767};

// Choice lists: when an entry carries one, InRange accepts only these values, whatever its range
// says.
constexpr std::array<int64_t, 5> kRates = {9600, 19200, 38400, 57600, 115200};
constexpr std::array<int64_t, 3> kPulseModes = {0, 1, 2};
constexpr std::array<int64_t, 2> kWorkModes = {14, 23};

// In the mirror's order.
constexpr CatalogueEntry kCatalogue[] = {
    {0, "kp", "Cp", {"电流环比例增益 Cp", "current-loop proportional gain Cp"},
     {"电流环比例增益", "proportional gain of the current loop"},
     "", S::Plain, 0, R::Down, kGain, A::Writable, M::All, {}},
    {1, "ki", "Ci", {"电流环积分增益 Ci", "current-loop integral gain Ci"},
     {"电流环积分增益", "integral gain of the current loop"},
     "", S::Plain, 0, R::Down, kGain, A::Writable, M::All, {}},
    {20, "", "busVoltage", {"母线电压", "bus voltage"}, {"驱动器供电电压", "the drive's supply voltage"},
     "V", S::Decimal, 2, R::HalfEven, kU16, A::ReadOnly, M::LqTr, {}},
    {37, "Ipeak", "", {"Ipeak（内部）", "Ipeak (internal)"}, {"读回，不显示", "read back, shown nowhere"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {38, "Icont", "", {"Icont（内部）", "Icont (internal)"}, {"读回，不显示", "read back, shown nowhere"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {39, "IitTime", "idleDelay", {"半流延时", "idle-current delay"},
     {"输入脉冲停止后降为半流前的时间", "time after the input pulses stop before the current is lowered"},
     "ms", S::Plain, 0, R::Down, {0, 3000}, A::Writable, M::All, {}},
    {40, "OffsetCur", "", {"OffsetCur（内部）", "OffsetCur (internal)"}, {"读回，不显示", "read back, shown nowhere"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {41, "VelLitInCurMode", "", {"VelLitInCurMode（内部）", "VelLitInCurMode (internal)"},
     {"读回，不显示", "read back, shown nowhere"}, "", S::Plain, 0, R::Down, kI32, A::ReadOnly, M::All, {}},
    {42, "KvelLit", "", {"KvelLit（内部）", "KvelLit (internal)"}, {"读回，不显示", "read back, shown nowhere"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {43, "CurRamp", "", {"CurRamp（内部）", "CurRamp (internal)"}, {"读回，不显示", "read back, shown nowhere"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {44, "gi_PrgCur", "", {"gi_PrgCur（内部）", "gi_PrgCur (internal)"}, {"读回，不显示", "read back, shown nowhere"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {53, "Communications bps", "baud", {"通讯波特率", "baud rate"},
     {"驱动器使用的通讯波特率", "line rate the drive uses"},
     "bit/s", S::Plain, 0, R::Down, {9600, 115200}, A::Writable, M::All, kRates},
    {54, "", "modelCode", {"型号代码", "model code"}, {"识别驱动器类型，参数文件中也带有", "identifies the drive type; parameter files carry it"},
     "", S::Plain, 0, R::Down, kU16, A::ReadOnly, M::All, {}},
    {55, "", "model", {"型号", "model name"}, {"驱动器型号名称", "the drive's model name"},
     "", S::Text, 0, R::Down, {0, 0}, A::ReadOnly, M::All, {}},
    {56, "", "serial", {"序列号", "serial number"}, {"驱动器序列号", "the drive's serial number"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {57, "", "peakCurrent", {"峰值电流 Ipeak", "peak current Ipeak"}, {"驱动器峰值电流额定值", "the drive's peak current rating"},
     "A", S::Decimal, 2, R::HalfEven, kI16, A::ReadOnly, M::All, {}},
    {58, "", "contCurrent", {"持续电流 Icont", "continuous current Icont"},
     {"驱动器持续电流额定值", "the drive's continuous current rating"},
     "A", S::Decimal, 2, R::HalfEven, kI16, A::ReadOnly, M::All, {}},
    {59, "", "", {"参数 59（内部）", "parameter 59 (internal)"}, {"读回，不显示", "read back, shown nowhere"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {60, "", "", {"参数 60（内部）", "parameter 60 (internal)"}, {"读回，不显示", "read back, shown nowhere"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::All, {}},
    {70, "", "Vp", {"速度环比例增益 Vp", "velocity-loop proportional gain Vp"},
     {"速度环比例增益", "proportional gain of the velocity loop"},
     "", S::Plain, 0, R::Down, kI16, A::Writable, M::All, {}},
    {71, "", "Vi", {"速度环积分增益 Vi", "velocity-loop integral gain Vi"},
     {"速度环积分增益", "integral gain of the velocity loop"},
     "", S::Plain, 0, R::Down, kI16, A::Writable, M::All, {}},
    {90, "", "Pp", {"位置环比例增益 Pp", "position-loop proportional gain Pp"},
     {"位置环比例增益", "proportional gain of the position loop"},
     "", S::Plain, 0, R::Down, kI16, A::Writable, M::Hv120, {}},
    {91, "", "Vff", {"速度前馈 Vff", "velocity feed-forward Vff"}, {"速度前馈", "velocity feed-forward"},
     "", S::Plain, 0, R::Down, kI16, A::Writable, M::Hv120, {}},
    {97, "", "pulseMode", {"脉冲输入方式", "pulse input mode"},
     {"2 脉冲+方向，1 双脉冲，0 编码器跟随", "2 pulse + direction, 1 double pulse, 0 encoder following"},
     "", S::Plain, 0, R::Down, {0, 2}, A::Writable, M::LqTr, kPulseModes},
    {98, "", "smoothing", {"平滑时间常数", "smoothing time constant"},
     {"脉冲输入的轨迹平滑时间常数", "trajectory smoothing time constant of the pulse input"},
     "ms", S::Decimal, 1, R::HalfEven, kU16, A::Writable, M::LqTr, {}},
    {99, "", "pulseOptions", {"脉冲输入选项", "pulse input options"},
     {"位 0 微步，位 1 平滑，位 2 下降沿计数，位 3 低电平为正向",
      "bit 0 micro-step, bit 1 smoothing, bit 2 count on the falling edge, bit 3 forward on low level"},
     "", S::Plain, 0, R::Down, kU16, A::Writable, M::LqTr, {}},
    {127, "", "Ls", {"电机电感 Ls", "winding inductance Ls"}, {"电机绕组电感", "inductance of the motor winding"},
     "mH", S::Decimal, 2, R::Up, {150, 3000}, A::Writable, M::All, {}},
    {128, "", "Rs", {"电机电阻 Rs", "winding resistance Rs"}, {"电机绕组电阻", "resistance of the motor winding"},
     "Ω", S::Decimal, 2, R::Up, {50, 3000}, A::Writable, M::All, {}},
    {129, "", "encoderLines", {"编码器线数", "encoder lines"},
     {"每转线数，每转计数为 4 倍", "lines per revolution; counts per revolution are 4 x value"},
     "lines/rev", S::Plain, 0, R::Down, kI32, A::ReadOnly, M::All, {}},
    {130, "", "polePairs", {"电机极对数", "motor pole pairs"}, {"电机极对数", "pole pairs of the motor"},
     "", S::Plain, 0, R::Down, kI16, A::ReadOnly, M::Hv120, {}},
    {131, "", "res1Amplitude", {"共振区1幅值", "resonance zone 1 amplitude"},
     {"第一共振区补偿的幅值", "amplitude of the first resonance-zone compensation"},
     "", S::Plain, 0, R::Down, kU16, A::Writable, M::LqTr, {}},
    {132, "", "res1Phase", {"共振区1相位", "resonance zone 1 phase"},
     {"第一共振区补偿的相位", "phase of the first resonance-zone compensation"},
     "", S::Plain, 0, R::Down, kU16, A::Writable, M::LqTr, {}},
    {133, "", "res2Amplitude", {"共振区2幅值", "resonance zone 2 amplitude"},
     {"第二共振区补偿的幅值", "amplitude of the second resonance-zone compensation"},
     "", S::Plain, 0, R::Down, kU16, A::Writable, M::LqTr, {}},
    {134, "", "res2Phase", {"共振区2相位", "resonance zone 2 phase"},
     {"第二共振区补偿的相位", "phase of the second resonance-zone compensation"},
     "", S::Plain, 0, R::Down, kU16, A::Writable, M::LqTr, {}},
    {135, "", "microStep", {"内部细分数", "internal micro-step"},
     {"每转步数 = 50 x 值，拨码开关 SW5-SW8 全为 ON 时使用",
      "steps per revolution = 50 x value, used when DIP switches SW5 to SW8 are all on"},
     "", S::Plain, 0, R::Down, kU16, A::Writable, M::LqTr, {}},
    {136, "", "idleCurrent", {"半流比例", "idle current"}, {"静止电流占运行电流的比例", "idle current as a share of the running current"},
     "%", S::Share, 0, R::Down, kU16, A::Writable, M::LqTr, {}},
    {137, "", "status", {"状态字", "status word"}, {"状态与故障字；释放电机和清除故障时写入",
                                                     "status and fault word; written to free the motor and to clear the faults"},
     "", S::Plain, 0, R::Down, kU16, A::ByCommand, M::LqTr, {}},
    {138, "", "faultCode", {"故障代码", "fault code"}, {"状态字位 11 对应的故障代码", "fault code that goes with bit 11 of the status word"},
     "", S::Plain, 0, R::Down, kU16, A::ReadOnly, M::LqTr, {}},
    {139, "", "inputs", {"拨码开关与输入", "DIP switches and inputs"},
     {"低字节为拨码开关，位 8 脉冲、位 9 方向、位 10 使能输入",
      "low byte the DIP switches; bit 8 pulse, bit 9 direction, bit 10 enable input"},
     "", S::Plain, 0, R::Down, kU16, A::ReadOnly, M::LqTr, {}},
    {151, "", "temperature", {"驱动器温度", "drive temperature"}, {"驱动器温度", "temperature of the drive"},
     "°C", S::Decimal, 1, R::HalfEven, kI16, A::ReadOnly, M::LqTr, {}},
    {154, "", "generatorSpeed", {"内部速度", "speed generator speed"},
     {"内部速度发生器的速度，符号为方向", "speed of the internal speed generator; the sign gives the direction"},
     "rpm", S::GeneratorRpm, 0, R::HalfEven, kI32, A::ByCommand, M::LqTr, {}},
    {160, "WorkMode", "workMode", {"工作模式", "work mode"},
     {"14 内部速度发生器开，23 关", "14 internal speed generator on, 23 off"},
     "", S::Plain, 0, R::Down, {14, 23}, A::ByCommand, M::LqTr, kWorkModes},
};

// Computes 10^n by repeated multiplication: n = 2 gives 100, and n <= 0 gives 1.
int64_t Pow10(int n) {
    int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Units a user may type for the shown one, besides the shown one itself.
bool UnitMatches(const CatalogueEntry& e, const QString& unit) {
    // Compares case-insensitively first, then limits case freedom for units starting with m. Shown
    // "mH" accepts only "mH", not "mh" or "MH". Shown "V" accepts "v". An empty shown unit never
    // matches here.
    const QString shown = QString::fromUtf8(e.unit);
    if (unit.compare(shown, Qt::CaseInsensitive) == 0 && !shown.isEmpty()) {
        // "mh" and "MS" are no units of their own: case only matters for m and M.
        return unit == shown || !shown.startsWith(u'm');
    }
    // Typed alternatives for two units: "ohm" in any case for Ω, and exactly "bps" for bit/s.
    if (shown == QStringLiteral("Ω")) return unit.compare(QLatin1String("ohm"), Qt::CaseInsensitive) == 0;
    if (shown == QLatin1String("bit/s")) return unit == QLatin1String("bps");
    return false;
}

// A raw value: decimal with an optional sign, or 0x hex.
std::optional<int64_t> ParseRaw(const QString& text) {
    bool ok = false;
    const QString t = text.trimmed();
    // A "0x" prefix, in either case, selects base 16 for the rest of the text: "0x7F" gives 127.
    // Any other text is read as base 10, so "-5" gives -5.
    const qlonglong v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16)
                                                                                 : t.toLongLong(&ok, 10);
    // toLongLong accepts a leading '+', so the sign is rejected here explicitly. A failed parse
    // returns nullopt so callers can try another reading.
    if (!ok || t.startsWith(u'+')) return std::nullopt;
    return v;
}

// value / 10^scale (exact) converted to raw with the entry's rounding.
int64_t DivideRounded(__int128 num, __int128 den, ToRaw rounding) {
    // Works on magnitudes and restores the sign at the end. Down truncates toward zero. Up raises
    // only positive results, so negative results also move toward zero, which is rounding toward
    // +infinity. HalfEven rounds to the nearest value, with ties going to the even quotient: 25/10
    // gives 2 and 35/10 gives 4. For Ls, "1.505 mH" becomes 150500/1000 = 150 remainder 500, which
    // Up turns into 151.
    const bool negative = (num < 0) != (den < 0);
    if (num < 0) num = -num;
    if (den < 0) den = -den;
    __int128 q = num / den;
    const __int128 r = num % den;
    bool up = false;
    switch (rounding) {
        case ToRaw::Down: up = false; break;
        case ToRaw::Up: up = r > 0 && !negative; break;
        case ToRaw::HalfEven: up = 2 * r > den || (2 * r == den && (q % 2) != 0); break;
    }
    if (up) ++q;
    // Clamps oversized magnitudes to the int64 maximum before narrowing; a clamped negative result
    // becomes -max.
    if (q > std::numeric_limits<int64_t>::max()) q = std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(negative ? -q : q);
}

}  // namespace

std::span<const CatalogueEntry> ParameterCatalogue() { return kCatalogue; }

// Linear search; ids are unique in the table, so the first hit is the only one.
const CatalogueEntry* FindCatalogueEntry(uint16_t id) {
    for (const CatalogueEntry& e : kCatalogue)
        if (e.id == id) return &e;
    return nullptr;
}

const CatalogueEntry* FindCatalogueEntry(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return nullptr;
    // Text that parses as a number is always taken as an id and never as a name. A number outside
    // 0…0xFFFF gives nullptr without trying the names.
    if (const std::optional<int64_t> id = ParseRaw(t)) {
        if (*id < 0 || *id > 0xFFFF) return nullptr;
        return FindCatalogueEntry(static_cast<uint16_t>(*id));
    }
    // Short keys are searched before log names, so a text equal to one entry's key and another
    // entry's log name resolves to the key. The *e.key test keeps empty names from matching.
    for (const CatalogueEntry& e : kCatalogue)
        if (t.compare(QString::fromUtf8(e.key), Qt::CaseInsensitive) == 0 && *e.key) return &e;
    for (const CatalogueEntry& e : kCatalogue)
        if (t.compare(QString::fromUtf8(e.logName), Qt::CaseInsensitive) == 0 && *e.logName) return &e;
    return nullptr;
}

// Every model name that IsHv120 does not recognise counts as the LQ/TR family.
ModelSet FamilyOf(const std::string& modelName) { return IsHv120(modelName) ? ModelSet::Hv120 : ModelSet::LqTr; }

bool ModelHas(const CatalogueEntry& entry, const std::string& modelName) {
    // ModelSet values are bit masks. All (3) shares a bit with either family. An Hv120-only entry
    // (1) checked against an LQ/TR model (2) gives 0, meaning absent.
    return (static_cast<uint8_t>(entry.models) & static_cast<uint8_t>(FamilyOf(modelName))) != 0;
}

bool InRange(const CatalogueEntry& entry, int64_t raw) {
    // A non-empty choice list replaces the range check. For the baud rate, 10000 lies inside
    // 9600…115200 but is refused because it is not one of the listed rates.
    if (!entry.choices.empty()) {
        for (int64_t c : entry.choices)
            if (c == raw) return true;
        return false;
    }
    return raw >= entry.range.min && raw <= entry.range.max;
}

QString ShownValue(const CatalogueEntry& e, int64_t raw) {
    switch (e.shown) {
        case Shown::Plain:
        case Shown::Text: return QString::number(raw);
        case Shown::Decimal: return ShortestDecimal(raw, e.decimals);
        // Integer ceiling of raw x 100 / 65535 for non-negative raw values. Raw 32768 gives
        // 3342334 / 65535 = 51 (exact value 50.0008), raw 65535 gives 100, and raw 0 gives 0.
        case Shown::Share: return QString::number((raw * 100 + 65534) / 65535);
        // Scales to tenths of an rpm (raw x 600 / 4000, half-even) and shows them with one
        // decimal. Raw 4000 gives 600 tenths, which is 60 rpm; raw 1 rounds to 0.
        case Shown::GeneratorRpm: return ShortestDecimal(DivideRounded(__int128(raw) * 600, 4000, ToRaw::HalfEven), 1);
    }
    return QString::number(raw);
}

QString RangeDescription(const CatalogueEntry& e) {
    QStringList values;
    for (int64_t c : e.choices) values << QString::number(c);
    // Choices are listed on their own, without unit or raw values.
    if (!values.isEmpty()) return values.join(QStringLiteral(", "));
    QString text = ShownValue(e, e.range.min) + QStringLiteral(" … ") + ShownValue(e, e.range.max);
    if (*e.unit) text += u' ' + QString::fromUtf8(e.unit);
    // Only scaled entries add the raw bounds, since for Plain entries the shown and raw values are
    // the same.
    if (e.shown != Shown::Plain) text += QStringLiteral(" (raw %1 … %2)").arg(e.range.min).arg(e.range.max);
    return text;
}

std::optional<int64_t> ParseValue(const CatalogueEntry& e, const QString& text, QString* error) {
    const QString t = text.trimmed();
    // Raw is tried first, so a bare "220" is a raw value even for a Decimal entry such as Ls, and
    // is not read as 220 mH.
    if (const std::optional<int64_t> raw = ParseRaw(t)) return raw;
    // A number in the shown unit: digits, one full stop, then the unit.
    int end = 0;
    const bool negative = t.startsWith(u'-');
    if (negative) end = 1;
    while (end < t.size() && (t[end].isDigit() || t[end] == u'.') && t[end].unicode() < 0x80) ++end;
    const QString number = t.mid(negative ? 1 : 0, end - (negative ? 1 : 0));
    const QString unit = t.mid(end).trimmed();
    const std::optional<DecimalEntry> x = ParseDecimalEntry(number);
    // A number without a unit never reaches the scaling code; unitless text was already handled as
    // raw or rejected.
    if (!x || unit.isEmpty()) {
        *error = *e.unit ? QStringLiteral("'%1' is not a valid number").arg(text)
                         : QStringLiteral("'%1' is not a valid integer value").arg(text);
        return std::nullopt;
    }
    // An entry with no unit has only its raw form, so a fraction such as "1.5" has no meaning for
    // it.
    if (!*e.unit) {
        *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
        return std::nullopt;
    }
    if (!UnitMatches(e, unit)) {
        *error = QStringLiteral("'%1': the unit of %2 is %3 (or give the raw value)")
                     .arg(text, QString::number(e.id), QString::fromUtf8(e.unit));
        return std::nullopt;
    }
    // A number too large to hold goes straight to the int64 maximum, which lies outside every
    // range in the table.
    if (x->huge) return std::numeric_limits<int64_t>::max();
    // A whole-number setting takes no fraction in its unit either (39=1.5ms): the window
    // takes digits only, and cutting it would write another value than typed.
    if (e.shown == Shown::Plain && x->scale > 0 && x->mantissa % Pow10(x->scale) != 0) {
        *error = QStringLiteral("'%1': parameter %2 takes whole numbers").arg(text).arg(e.id);
        return std::nullopt;
    }
    const __int128 mantissa = negative ? -__int128(x->mantissa) : __int128(x->mantissa);
    const __int128 scale = Pow10(x->scale);
    switch (e.shown) {
        case Shown::Plain: return DivideRounded(mantissa, scale, e.rounding);
        // Ls "2.2mH": mantissa 22, scale 1, so 22 x 100 / 10 = 220 raw.
        case Shown::Decimal: return DivideRounded(mantissa * Pow10(e.decimals), scale, e.rounding);
        // "50%": 50 x 65535 / 100 = 32767.5, which idle current's Down rounding truncates to
        // 32767.
        case Shown::Share: return DivideRounded(mantissa * 65535, scale * 100, e.rounding);
        // "60rpm": 60 x 4000 / 60 = 4000 raw, the inverse of ShownValue's raw x 600 / 4000 in
        // tenths.
        case Shown::GeneratorRpm: return DivideRounded(mantissa * 4000, scale * 60, e.rounding);
        // The model name has no unit form, so typed text for it falls through to the error below.
        case Shown::Text: break;
    }
    *error = QStringLiteral("'%1' is not a valid value").arg(text);
    return std::nullopt;
}

}  // namespace ordalis
