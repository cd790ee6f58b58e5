// The parameter catalogue: one entry per parameter the mirror holds, names as the log
// gives them, ranges that fit the field, and values typed raw or in the shown unit.
#include <gtest/gtest.h>

#include "core/ParameterCatalogue.h"
#include "link/Codec.h"
#include "model/ParameterMirror.h"

namespace ordalis::test {
namespace {

// Each known parameter needs a catalogue entry, and the sizes match, so there are no extras. Both
// names must be non-empty, and a numeric entry's range and choices must fit its field type.
TEST(ParameterCatalogue, CoversTheMirrorWithLogNamesAndRangesThatFitTheField) {
    EXPECT_EQ(ParameterCatalogue().size(), KnownParameters().size());
    for (const ParamInfo& p : KnownParameters()) {
        SCOPED_TRACE(p.Id);
        const CatalogueEntry* e = FindCatalogueEntry(p.Id);
        ASSERT_NE(e, nullptr);
        // ParamNames may carry padding, so it is trimmed first; an entry with an empty logName
        // skips this compare.
        const QString logName = QString::fromUtf8(ParamNames[p.Id]).trimmed();
        if (*e->logName) {
            EXPECT_EQ(QString::fromUtf8(e->logName), logName);
        }
        EXPECT_NE(QString::fromUtf8(e->name.english), QString());
        EXPECT_NE(QString::fromUtf8(e->name.chinese), QString());
        if (p.Type == ParamType::Text) continue;
        // The bounds follow the field type: U16 is 0 … 65535, I16 is -32768 … 32767, and any other
        // numeric type uses the 32-bit signed limits.
        const int64_t low = p.Type == ParamType::U16 ? 0 : p.Type == ParamType::I16 ? -32768 : INT32_MIN;
        const int64_t high = p.Type == ParamType::U16 ? 65535 : p.Type == ParamType::I16 ? 32767 : INT32_MAX;
        EXPECT_GE(e->range.min, low);
        EXPECT_LE(e->range.max, high);
        for (int64_t c : e->choices) EXPECT_TRUE(c >= e->range.min && c <= e->range.max) << c;
    }
}

// A decimal or hex id, a short name or a log name all match: "kp" and "CP" give 0; "127", "0x7f"
// and "Ls" give 127. An id with no entry, a negative number, empty text or unknown words give
// null.
TEST(ParameterCatalogue, FindsByIdShortNameOrLogName) {
    const struct {
        const char* text;
        int id;  // -1: none
    } cases[] = {{"kp", 0},       {"CP", 0},        {"127", 127},   {"0x7f", 127},  {"Ls", 127},
                 {"IitTime", 39}, {"idleDelay", 39}, {"Ipeak", 37},  {"peakCurrent", 57},
                 {"smoothing", 98}, {"999", -1},    {"-1", -1},     {"", -1},       {"nonsense", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CatalogueEntry* e = FindCatalogueEntry(QString::fromUtf8(c.text));
        if (c.id < 0) {
            EXPECT_EQ(e, nullptr);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->id, c.id);
        }
    }
}

// A plain number is taken as raw; a number with the exact unit is scaled to raw (Ls: 2.2 mH is
// 220, so 1.495 mH becomes 150). A wrong-case unit, another unit, trailing letters, empty text or
// a fraction that cannot be stored (IdleDelay 1.5 ms) is refused with error text.
TEST(ParameterCatalogue, ValuesRawOrInTheShownUnit) {
    const struct {
        uint16_t id;
        const char* text;
        int64_t raw;  // INT64_MIN: refused
    } cases[] = {
        {pid::Ls, "2.2mH", 220},         {pid::Ls, "2.2 mH", 220},      {pid::Ls, "220", 220},
        {pid::Ls, "1.495mH", 150},       // rounded up, as the parameter window does
        {pid::Ls, "2.2mh", INT64_MIN},   {pid::Ls, "2.2ms", INT64_MIN}, {pid::Rs, "0.5ohm", 50},
        {pid::Rs, "0.5Ω", 50},           {pid::Smoothing, "3.5ms", 35}, {pid::Smoothing, "0.25ms", 2},
        {pid::IdleCurrent, "50%", 32767}, {pid::IdleCurrent, "100%", 65535},
        {pid::IdleDelay, "500ms", 500},  {pid::IdleDelay, "1.5ms", INT64_MIN},  // no fraction cut off
        {pid::IdleDelay, "500.0ms", 500},  {pid::IdleDelay, "0x1F4", 500}, {pid::Cp, "-5", -5},
        {pid::Cp, "5mH", INT64_MIN},     {pid::Cp, "12a", INT64_MIN},   {pid::Cp, "", INT64_MIN},
        {pid::BaudRate, "38400bps", 38400}, {pid::GeneratorSpeed, "-60rpm", -4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " for " + std::to_string(c.id));
        QString error;
        // The lookup is dereferenced directly, so every id in the table must have an entry.
        const std::optional<int64_t> v = ParseValue(*FindCatalogueEntry(c.id), QString::fromUtf8(c.text), &error);
        if (c.raw == INT64_MIN) {
            EXPECT_FALSE(v.has_value());
            EXPECT_FALSE(error.isEmpty());
        } else {
            ASSERT_TRUE(v.has_value()) << error.toStdString();
            EXPECT_EQ(*v, c.raw);
        }
    }
}

// Ls accepts raw 150 … 3000, shown as 1.5 … 30 mH, so raw 220 shows as 2.2. BaudRate is a list of
// choices: 40000 lies inside their span but is not one of them, so it is out of range.
TEST(ParameterCatalogue, RangesAndShownValues) {
    const CatalogueEntry& ls = *FindCatalogueEntry(pid::Ls);
    EXPECT_FALSE(InRange(ls, 10));
    EXPECT_TRUE(InRange(ls, 150));
    EXPECT_FALSE(InRange(ls, 3001));
    EXPECT_EQ(RangeDescription(ls), QStringLiteral("1.5 … 30 mH (raw 150 … 3000)"));
    EXPECT_EQ(ShownValue(ls, 220), QStringLiteral("2.2"));
    const CatalogueEntry& baud = *FindCatalogueEntry(pid::BaudRate);
    EXPECT_TRUE(InRange(baud, 38400));
    EXPECT_FALSE(InRange(baud, 40000));
    EXPECT_EQ(RangeDescription(baud), QStringLiteral("9600, 19200, 38400, 57600, 115200"));
    // IdleCurrent raw 32768, just over half of 65535, is shown as 51.
    EXPECT_EQ(ShownValue(*FindCatalogueEntry(pid::IdleCurrent), 32768), QStringLiteral("51"));
    EXPECT_TRUE(ModelHas(*FindCatalogueEntry(pid::Pp), "HV120"));
    EXPECT_FALSE(ModelHas(*FindCatalogueEntry(pid::Pp), "LQ340"));
    EXPECT_FALSE(ModelHas(*FindCatalogueEntry(pid::MicroStep), "HV120"));
    EXPECT_EQ(FindCatalogueEntry(pid::StatusWord)->access, ParamAccess::ByCommand);
    EXPECT_EQ(FindCatalogueEntry(pid::SerialNumber)->access, ParamAccess::ReadOnly);
}

}  // namespace
}  // namespace ordalis::test
