// The readable configuration file: what it holds per model, that it reads back to what
// was written, how it compares with a drive, and the hand-edited files it refuses.
#include <gtest/gtest.h>

#include "core/ConfigurationFile.h"
#include "model/ParameterMirror.h"

namespace ordalis::test {
namespace {

// A fixed read time makes two writes of the same mirror give identical text and lets the read-back
// time be compared exactly.
const QDateTime kReadAt = QDateTime::fromString(QStringLiteral("2026-12-13T08:00:00Z"), Qt::ISODate);

// Sets each known parameter to its Typical value through the setter for its type, narrowing
// Typical for the 16-bit types; a parameter whose type is none of these three keeps whatever the
// mirror holds.
void Fill(ParameterMirror& m) {
    for (const ParamInfo& p : KnownParameters()) {
        if (p.Type == ParamType::I16) m.SetI16(p.Id, static_cast<int16_t>(p.Typical));
        if (p.Type == ParamType::U16) m.SetU16(p.Id, static_cast<uint16_t>(p.Typical));
        if (p.Type == ParamType::I32) m.SetI32(p.Id, p.Typical);
    }
}

// Keeps the file's order, so comparing with the expected lists checks the order of the parameters
// as well as which ones are present.
std::vector<uint16_t> Ids(const std::vector<ConfigurationValue>& values) {
    std::vector<uint16_t> ids;
    for (const ConfigurationValue& v : values) ids.push_back(v.id);
    return ids;
}

TEST(ConfigurationFile, HoldsTheModelsSettingsAndReadsBackEqual) {
    ParameterMirror m;
    Fill(m);
    // Sixteen ids are expected for LQ340 and nine for HV120, all filled from the same mirror; ids
    // 0, 1, 39, 70, 71, 127 and 128 appear in both lists.
    const std::vector<uint16_t> lq = {0, 1, 39, 70, 71, 97, 98, 99, 127, 128, 131, 132, 133, 134, 135, 136};
    const std::vector<uint16_t> hv = {0, 1, 39, 70, 71, 90, 91, 127, 128};
    for (const auto& [model, ids] : {std::pair{std::string("LQ340"), lq}, std::pair{std::string("HV120"), hv}}) {
        SCOPED_TRACE(model);
        const Configuration c = ConfigurationFromMirror(m, model, 3, kReadAt);
        EXPECT_EQ(Ids(c.parameters), ids);
        const QByteArray text = WriteConfiguration(c);
        // Building and writing a second time must give the same bytes, so nothing in the output
        // may depend on hash order or the current time.
        EXPECT_EQ(text, WriteConfiguration(ConfigurationFromMirror(m, model, 3, kReadAt))) << "stable output";
        Configuration back;
        QString error;
        ASSERT_TRUE(ReadConfiguration(text, &back, &error)) << error.toStdString();
        EXPECT_EQ(back.model, model);
        EXPECT_EQ(back.address, 3);
        EXPECT_EQ(back.readAt, kReadAt);
        EXPECT_EQ(Ids(back.parameters), ids);
        // The text was written from m itself, so every row it yields must compare Equal; the id is
        // printed to name the row that does not.
        for (const CompareRow& row : CompareConfiguration(back, m, model))
            EXPECT_EQ(row.state, CompareState::Equal) << row.entry->id;
    }
    // The shown value sits beside the raw one, in the windows' unit.
    const QByteArray text = WriteConfiguration(ConfigurationFromMirror(m, "LQ340", 1, kReadAt));
    // The expected text includes the line break and indentation between the keys, so a change to
    // the JSON layout or key order fails this check even when the values are right.
    EXPECT_TRUE(text.contains("\"unit\": \"mH\",\n            \"value\": \"1.8\"")) << text.toStdString();
}

TEST(ConfigurationFile, ComparesPerParameter) {
    ParameterMirror m;
    Fill(m);
    Configuration file = ConfigurationFromMirror(m, "LQ340", 1, kReadAt);
    // Changes the raw value of every entry with that id; an id missing from the file is left
    // unchanged without any error.
    auto set = [&](uint16_t id, int64_t raw) {
        for (ConfigurationValue& v : file.parameters)
            if (v.id == id) v.raw = raw;
    };
    set(pid::Cp, 1500);
    set(pid::IdleDelay, 700);
    set(pid::Smoothing, 35);
    set(pid::Ls, 10);  // below what the program accepts
    // Removes the third entry, which in the LQ340 order {0, 1, 39, …} is id 39, after the edits
    // above.
    file.parameters.erase(file.parameters.begin() + 2);  // 39 gone again: not in the file
    file.parameters.push_back({pid::Pp, 5});            // an HV120 setting
    std::map<uint16_t, CompareState> states;
    for (const CompareRow& row : CompareConfiguration(file, m, "LQ340")) states[row.entry->id] = row.state;
    EXPECT_EQ(states[pid::Cp], CompareState::Differs);
    EXPECT_EQ(states[pid::Smoothing], CompareState::Differs);
    EXPECT_EQ(states[pid::IdleDelay], CompareState::NotInFile);
    EXPECT_EQ(states[pid::Ls], CompareState::OutOfRange);
    EXPECT_EQ(states[pid::Pp], CompareState::NotOnModel);
    EXPECT_EQ(states[pid::Ci], CompareState::Equal);
    // count is used here because each states[…] above inserts a default entry when the id is
    // missing, which would make this check pass for the wrong reason.
    EXPECT_EQ(states.count(pid::Vff), 0u) << "neither the file nor the model has it";
}

// An .esp compares through the same rows: its fourteen values, the other settings not in it.
TEST(ConfigurationFile, AParameterFileComparesItsFourteenValues) {
    ParameterMirror m;
    Fill(m);
    // Ls and PulseOptions are changed before the image is built, and Fill then restores the
    // mirror, so only these two differ from the file.
    m.SetI16(pid::Ls, 250);
    m.SetU16(pid::PulseOptions, 0x0001);
    const ParameterFileImage image = BuildParameterFile(m, 7);
    Fill(m);
    std::map<uint16_t, CompareState> states;
    for (const CompareRow& row : CompareConfiguration(ConfigurationFromParameterFile(image, "LQ340"), m, "LQ340"))
        states[row.entry->id] = row.state;
    EXPECT_EQ(states[pid::Ls], CompareState::Differs);
    EXPECT_EQ(states[pid::PulseOptions], CompareState::Differs);
    EXPECT_EQ(states[pid::Cp], CompareState::Equal);
    EXPECT_EQ(states[pid::Vp], CompareState::NotInFile);
    // Sixteen rows, matching the LQ340 list: the file's values plus the model's settings it lacks,
    // which show as NotInFile.
    EXPECT_EQ(states.size(), 16u);
}

TEST(ConfigurationFile, RefusesHandEditsWithAMessageNamingTheProblem) {
    ParameterMirror m;
    Fill(m);
    const QString good = QString::fromUtf8(WriteConfiguration(ConfigurationFromMirror(m, "LQ340", 1, kReadAt)));
    // Replaces only the first occurrence of from, so an edit of "\"raw\": 1000," changes only the
    // first parameter that has that raw value.
    auto edit = [&](const QString& from, const QString& to) {
        QString s = good;
        const qsizetype at = s.indexOf(from);
        EXPECT_GE(at, 0) << from.toStdString();
        return s.replace(at, from.size(), to).toUtf8();
    };
    const struct {
        QByteArray text;
        const char* message;
    } cases[] = {
        {edit("\"raw\": 1000,", ""), "key \"raw\" is missing"},
        {edit("\"raw\": 1000,", "\"raw\": \"1000\","), "\"raw\" must be a whole number"},
        {edit("\"raw\": 1000,", "\"raw\": 10.5,"), "\"raw\" must be a whole number"},
        {edit("\"raw\": 1000,", "\"raw\": 1000, \"raw\": 1001,"), "key \"raw\" is given twice"},
        {edit("\"value\": \"1000\"", "\"value\": \"1200\""), "\"value\" 1200 and \"raw\" 1000 disagree"},
        {edit("\"id\": 39,", "\"id\": 999,"), "parameter 999 is not known"},
        {edit("\"id\": 39,", "\"id\": 56,"), "parameter 56 (serial) is not written"},
        {edit("\"id\": 39,", "\"id\": 0,"), "parameter 0 (Cp) is given twice"},
        {edit("\"model\": \"LQ340\",", ""), "key \"model\" is missing"},
        {edit("\"parameters\": [", "\"parameters\": {\"x\": ["), "not valid JSON"},
        {edit("\"format\": \"ordalis-configuration\",", ""), "key \"format\""},
        {QByteArray("[1, 2]"), "one JSON object"},
        {QByteArray(10 * 1024 * 1024, 'x'), "no configuration is larger"},
        {QByteArray("\xEF\xBB\xBF{\"format\":"), "not valid JSON"},
    };
    // Each case must be refused, and its error only has to contain the expected text, so a case
    // may give just the start of a message, such as the one for "format".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Configuration out;
        QString error;
        EXPECT_FALSE(ReadConfiguration(c.text, &out, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
}

}  // namespace
}  // namespace ordalis::test
