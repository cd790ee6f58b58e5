/*
 * Holds the tables and checks the hostile-typing test judges by: kBoxes gives each judged box its
 * syntax, decimal digits and bounds, and kWires gives each parameter a window may write with its
 * range. FindBoxRule and FindWireRule find a pair by linear search and return null when it is
 * absent. Judge turns a box's text into Accept, Refuse or Either by the rule's syntax.
 * ParseLoggedWrite and NamesWrite read the simulator's log lines, and InRange checks a logged
 * value against a wire rule.
 */
#include "tests/hostile/EntryRules.h"

#include <QRegularExpression>
#include <limits>

#include "model/ParameterMirror.h"

namespace ordalis::test {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// Each window and box pair appears once, so the first match FindBoxRule returns is the only one.
const BoxRule kBoxes[] = {
    // Pulse input: the smoothing time constant in ms with one decimal.
    {"TForm13", "Edit1", Syntax::Decimal, 1, 0, 65535},
    // Parameter setting.
    {"TForm14", "Edit1", Syntax::Digits, 0, 0, 65535},  // micro-step
    {"TForm14", "Edit2", Syntax::Digits, 0, 0, 3000},   // idle delay, ms
    {"TForm14", "Edit3", Syntax::Digits, 0, 0, 100},    // idle current, %
    {"TForm14", "Edit4", Syntax::Digits, 0, 0, 32767},  // Cp
    {"TForm14", "Edit5", Syntax::Digits, 0, 0, 32767},  // Ci
    {"TForm14", "Edit6", Syntax::Decimal, 2, 150, 3000},  // Ls, mH
    {"TForm14", "Edit7", Syntax::Decimal, 2, 50, 3000},   // Rs, ohm
    // Anti-resonance: the speed scale, a positive whole number.
    {"TForm15", "ComboBox1", Syntax::Int32, 0, 1, kInt32Max},
    // Oscilloscope: six loop gains and the four resonance limits.
    {"TForm5", "Edit9", Syntax::Int32, 0, -32768, 32767},
    {"TForm5", "Edit10", Syntax::Int32, 0, -32768, 32767},
    {"TForm5", "Edit11", Syntax::Int32, 0, -32768, 32767},
    {"TForm5", "Edit12", Syntax::Int32, 0, -32768, 32767},
    {"TForm5", "Edit13", Syntax::Int32, 0, 0, 32767},  // Cp, as in the parameter window
    {"TForm5", "Edit14", Syntax::Int32, 0, 0, 32767},  // Ci
    {"TForm5", "Edit15", Syntax::Int32, 0, 0, 65535},
    {"TForm5", "Edit16", Syntax::Int32, 0, 0, 65535},
    {"TForm5", "Edit17", Syntax::Int32, 0, 0, 65535},
    {"TForm5", "Edit18", Syntax::Int32, 0, 0, 65535},
};

// A wire range can be wider than its box's range: TForm14's idle current box accepts 0..100, while
// its write may carry any unsigned 16-bit value.
const WireRule kWires[] = {
    {"TForm13", pid::Smoothing, true, 0, 65535},
    {"TForm14", pid::MicroStep, true, 0, 65535},
    {"TForm14", pid::IdleDelay, false, 0, 3000},
    {"TForm14", pid::IdleCurrent, true, 0, 65535},
    {"TForm14", pid::Cp, false, 0, 32767},
    {"TForm14", pid::Ci, false, 0, 32767},
    {"TForm14", pid::Ls, false, 150, 3000},
    {"TForm14", pid::Rs, false, 50, 3000},
    // A smaller scale moves the speed slider down, which writes the lower speed.
    {"TForm15", pid::GeneratorSpeed, false, kInt32Min, kInt32Max},
    {"TForm5", pid::Pp, false, -32768, 32767},
    {"TForm5", pid::Vff, false, -32768, 32767},
    {"TForm5", pid::Vp, false, -32768, 32767},
    {"TForm5", pid::Vi, false, -32768, 32767},
    {"TForm5", pid::Cp, false, 0, 32767},
    {"TForm5", pid::Ci, false, 0, 32767},
    {"TForm5", pid::Res1Amplitude, true, 0, 65535},
    {"TForm5", pid::Res1Phase, true, 0, 65535},
    {"TForm5", pid::Res2Amplitude, true, 0, 65535},
    {"TForm5", pid::Res2Phase, true, 0, 65535},
    // The wizard's OK connects at the rate chosen in the address page's combo.
    {"TForm6", pid::BaudRate, false, 9600, 115200},
};

bool AsciiDigits(const QString& s) {
    // The empty text is refused, and so is any character outside '0'..'9', including a sign or a
    // space.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The digits as a number, saturating far above every bound of the table.
int64_t Saturated(const QString& digits) {
    int64_t v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - u'0');
        // Capping at 2^50 keeps v * 10 + 9 inside int64 for any run of digits, and the cap still
        // lies above every bound, so an overlong entry is refused rather than wrapped.
        if (v > (int64_t{1} << 50)) return int64_t{1} << 50;
    }
    return v;
}

// Both bounds are inclusive.
Verdict InBounds(const BoxRule& r, int64_t v) { return v >= r.min && v <= r.max ? Verdict::Accept : Verdict::Refuse; }

Verdict JudgeDecimal(const BoxRule& r, const QString& text) {
    // The shape admits "12", "12.", ".5" and a lone "."; the next line refuses the lone "." and
    // the empty text, where both captures are empty.
    static const QRegularExpression shape(QStringLiteral("^([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) return Verdict::Refuse;
    const QString whole = m.captured(1), fraction = m.captured(2);
    // value x 10^digits = scaled + rest, 0 <= rest < 1
    const QString head = fraction.left(r.digits).leftJustified(r.digits, u'0');
    const int64_t scaled = Saturated(whole + head);
    // Only a nonzero digit past the kept ones counts, so "1.5000" is exact.
    const bool rest = fraction.mid(r.digits).contains(QRegularExpression(QStringLiteral("[1-9]")));
    const bool exactlyIn = scaled >= r.min && (scaled < r.max || (scaled == r.max && !rest));
    if (exactlyIn) return Verdict::Accept;
    const bool roundsIn = scaled + (rest ? 1 : 0) >= r.min && scaled <= r.max;
    return roundsIn ? Verdict::Either : Verdict::Refuse;
}

}  // namespace

const BoxRule* FindBoxRule(const QString& window, const QString& box) {
    for (const BoxRule& r : kBoxes)
        if (window == QLatin1String(r.window) && box == QLatin1String(r.box)) return &r;
    return nullptr;
}

const WireRule* FindWireRule(const QString& window, uint16_t id) {
    for (const WireRule& r : kWires)
        if (window == QLatin1String(r.window) && id == r.id) return &r;
    return nullptr;
}

Verdict Judge(const BoxRule& rule, const QString& text) {
    switch (rule.syntax) {
        case Syntax::Digits: return AsciiDigits(text) ? InBounds(rule, Saturated(text)) : Verdict::Refuse;
        case Syntax::Decimal: return JudgeDecimal(rule, text);
        case Syntax::Int32: {
            // A lone "-" or "+" leaves no digits and is refused below.
            const bool sign = text.startsWith(u'-') || text.startsWith(u'+');
            const QString digits = sign ? text.mid(1) : text;
            if (!AsciiDigits(digits)) return Verdict::Refuse;
            const int64_t magnitude = Saturated(digits);
            const int64_t v = text.startsWith(u'-') ? -magnitude : magnitude;
            // The int32 check comes before the rule's bounds, so a saturated magnitude is refused
            // however wide the rule is.
            if (v < kInt32Min || v > kInt32Max) return Verdict::Refuse;
            return InBounds(rule, v);
        }
    }
    return Verdict::Refuse;
}

std::optional<LoggedWrite> ParseLoggedWrite(const QString& line) {
    // The value may carry a minus sign because the log shows unsigned fields signed.
    static const QRegularExpression write(QStringLiteral(" in  addr=\\d+ key=\\S+ write id=(\\d+) .*value=(-?\\d+)$"));
    const QRegularExpressionMatch m = write.match(line);
    if (!m.hasMatch()) return std::nullopt;
    return LoggedWrite{static_cast<uint16_t>(m.captured(1).toUInt()), m.captured(2).toLongLong()};
}

// This matches any write line, including one the parse regex rejects, so a changed log format is
// caught.
bool NamesWrite(const QString& line) { return line.contains(QLatin1String(" write id=")); }

bool InRange(const WireRule& rule, int64_t loggedValue) {
    // Only -32768..-1 is shifted for an unsigned field: -1 becomes 65535 and passes a 0..65535
    // range, while -40000 stays negative and fails.
    const int64_t v = rule.isUnsigned16 && loggedValue < 0 && loggedValue >= -32768 ? loggedValue + 65536 : loggedValue;
    return v >= rule.min && v <= rule.max;
}

}  // namespace ordalis::test
