/*
 * Turns typed digit strings into an exact mantissa and a count of fraction digits, then scales,
 * rounds and compares that entry against integer drive values with integer arithmetic only, and
 * formats integer raw values back as decimal text. Parsing saturates instead of wrapping: a digit
 * that would pass INT64_MAX sets huge, and a huge entry makes Scaled return INT64_MAX and
 * CompareTo report "above".
 */
#include "core/DecimalValue.h"

#include <limits>

namespace ordalis {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

int64_t Pow10(int n) {
    int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Appends a digit; false when the result no longer fits.
bool PushDigit(int64_t& v, int digit) {
    // The limit is tested before multiplying, so nothing wraps: with v = 922337203685477580, digit
    // 7 still fits and gives INT64_MAX, while digit 8 is refused.
    if (v > (kMax - digit) / 10) return false;
    v = v * 10 + digit;
    return true;
}

}  // namespace

int64_t DecimalEntry::Scaled(int digits, Rounding rounding) const {
    if (huge) return kMax;
    if (digits >= scale) {
        const int64_t f = Pow10(digits - scale);
        return mantissa > kMax / f ? kMax : mantissa * f;
    }
    // Here the entry has more fraction digits than asked for, so the dropped part r decides the
    // rounding. For 2.25 (225, scale 2) at 1 digit: d = 10, q = 22, r = 5. Truncate gives 22,
    // HalfEven gives 22 (a tie with q even) and Ceil gives 23.
    const int64_t d = Pow10(scale - digits);
    const int64_t q = mantissa / d, r = mantissa % d;
    switch (rounding) {
        case Rounding::Truncate: return q;
        case Rounding::Ceil: return r > 0 ? q + 1 : q;
        case Rounding::HalfEven:
            if (2 * r > d || (2 * r == d && (q % 2) != 0)) return q + 1;
            return q;
    }
    return q;
}

bool DecimalEntry::ScaledEquals(int digits, int64_t value) const {
    if (huge) return false;
    if (digits >= scale) return Scaled(digits, Rounding::Truncate) == value;
    const int64_t d = Pow10(scale - digits);
    return mantissa % d == 0 && mantissa / d == value;
}

int DecimalEntry::CompareTo(int64_t value, int digits) const {
    if (huge) return 1;
    int64_t a = mantissa, b = value;
    // Both sides are brought to the larger scale. Where that would overflow, the side too big to
    // scale decides the result. An entry from ParseDecimalEntry is never negative, so a negative
    // value is always below it.
    if (scale < digits) {
        const int64_t f = Pow10(digits - scale);
        if (a > kMax / f) return 1;
        a *= f;
    } else if (scale > digits) {
        const int64_t f = Pow10(scale - digits);
        if (b > kMax / f) return -1;
        if (b < 0) return 1;
        b *= f;
    }
    return a < b ? -1 : a > b ? 1 : 0;
}

std::optional<int64_t> ParseIntegerEntry(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    int64_t v = 0;
    bool huge = false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        if (!huge && !PushDigit(v, c.unicode() - u'0')) huge = true;
    }
    return huge ? kMax : v;
}

std::optional<DecimalEntry> ParseDecimalEntry(const QString& text) {
    DecimalEntry e;
    bool point = false, digit = false;
    for (const QChar c : text) {
        if (c == u'.') {
            if (point) return std::nullopt;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        digit = true;
        if (e.huge) continue;
        // Digits beyond what 64 bits hold: an integer part that long is huge; fraction
        // digits that long are dropped (far below any unit the drive has).
        if (!PushDigit(e.mantissa, c.unicode() - u'0')) {
            if (!point) e.huge = true;
            continue;
        }
        if (point) ++e.scale;
    }
    if (!digit) return std::nullopt;
    return e;
}

QString ShortestDecimal(int64_t raw, int decimals) {
    QString s = FixedDecimal(raw, decimals);
    if (decimals <= 0) return s;
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString FixedDecimal(int64_t raw, int decimals) {
    const bool negative = raw < 0;
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN has one too. For -150,2 this
    // gives 1 and 50, which becomes "-1.50". rightJustified turns a remainder of 5 into "05", as
    // in "0.05".
    const uint64_t a = negative ? uint64_t(0) - uint64_t(raw) : uint64_t(raw);
    const uint64_t p = uint64_t(Pow10(decimals));
    QString s = QString::number(a / p);
    if (decimals > 0) s += u'.' + QString::number(a % p).rightJustified(decimals, u'0');
    return negative ? u'-' + s : s;
}

}  // namespace ordalis
