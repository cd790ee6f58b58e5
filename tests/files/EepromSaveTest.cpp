// The EEPROM save and the "not saved to EEPROM" state.
#include <QTemporaryDir>

#include "core/FileTexts.h"
#include "tests/files/FilesFixture.h"

namespace ordalis::test {
namespace {

// Counts the Saved signals, collects the failure texts and records every NotSavedChanged value,
// connected in the constructor so that the signals sent from Connect onwards are seen.
class EepromSaveTest : public FilesTest {
protected:
    int saved = 0;
    QStringList failed;
    std::vector<bool> changes;
    EepromSaveTest() {
        QObject::connect(&eeprom, &EepromSave::Saved, [this] { ++saved; });
        QObject::connect(&eeprom, &EepromSave::SaveFailed, [this](const QString& t) { failed << t; });
        QObject::connect(&eeprom, &EepromSave::NotSavedChanged, [this](bool b) { changes.push_back(b); });
    }
    void Write(uint16_t id, int64_t value) {
        // The write must be queued, and Pump lets the bus answer it before the test goes on.
        ASSERT_EQ(drive.WriteParameter(id, value), WriteOutcome::Queued);
        Pump();
    }
};

TEST_F(EepromSaveTest, AWriteMakesItUnsavedUntilTheSaveIsAnswered) {
    Connect();
    EXPECT_FALSE(eeprom.NotSaved()) << "a read-back changes nothing";
    Write(pid::Cp, 1500);
    EXPECT_TRUE(eeprom.NotSaved());
    ASSERT_TRUE(eeprom.Save());
    // Save only sends the request; the state clears when the drive answers.
    EXPECT_TRUE(eeprom.NotSaved()) << "until the answer";
    Pump();
    // The save request is sent after the write it stores.
    EXPECT_EQ(bus.requests, (std::vector<std::string>{"D0=1500", "G1"}));
    EXPECT_EQ(bus.eepromWrites, 1);
    EXPECT_FALSE(eeprom.NotSaved());
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(failed.isEmpty());
    // The state changes once each way: set by the write, cleared by the answer.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

// Used to pass without a word.
TEST_F(EepromSaveTest, ConditionCodeOrRefusalSaysTheSettingsWereNotStored) {
    const struct {
        uint8_t code;
        const char* chinese;
        const char* english;
    } cases[] = {
        {5, "参数未能保存到EEPROM (代码 5)!", "The settings were not stored in the drive's EEPROM (code 5)!"},
        {1, "参数未能保存到EEPROM (驱动器拒绝)!",
         "The settings were not stored in the drive's EEPROM (refused by the drive)!"},
    };
    Connect();
    Write(pid::Cp, 1500);
    for (const auto& c : cases)
        for (uint8_t language : {0, 1}) {
            session.settings.LanguageIndex = language;
            // Code 5 is reported with its number, and code 1 is reported as refused by the drive.
            bus.eepromCode = c.code;
            failed.clear();
            ASSERT_TRUE(eeprom.Save());
            Pump();
            EXPECT_EQ(failed, QStringList{QString::fromUtf8(language ? c.english : c.chinese)});
            EXPECT_TRUE(eeprom.NotSaved());
            EXPECT_EQ(saved, 0);
            // A refused save leaves the link up, and the state stays unsaved each time.
            EXPECT_EQ(linkLost, 0);
        }
}

TEST_F(EepromSaveTest, AWriteQueuedAfterTheSaveKeepsItUnsaved) {
    Connect();
    Write(pid::Cp, 1500);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.esp"));
    ASSERT_TRUE(files.SaveFile(file));
    ASSERT_TRUE(eeprom.Save());
    // The load's writes are queued behind the save, so the save is answered and the state is still
    // unsaved afterwards.
    ASSERT_TRUE(files.LoadFile(file));  // RunQueue: reaches the drive after the save
    Pump();
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(eeprom.NotSaved());
}

TEST_F(EepromSaveTest, SaveWithoutALinkIsReported) {
    Connect();
    Write(pid::Cp, 1500);
    bus.silent = true;
    // With the bus silent, this write gets no answer and the link is reported lost once.
    Write(pid::Ci, 300);  // unanswered: the link is lost
    ASSERT_EQ(linkLost, 1);
    // Without a link, Save returns false and the failure is still reported through SaveFailed.
    EXPECT_FALSE(eeprom.Save());
    Pump();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(eeprom.NotSaved());
}

// Answered by the drive, refused with a condition code, left without an answer, or dropped by
// Cancel.
enum class SaveEnd { Answered, Refused, NoAnswer, Dropped };

class EepromSaveEnd : public EepromSaveTest, public ::testing::WithParamInterface<SaveEnd> {};

// Every end of a save taken is told once, so nothing waiting for it (a close) waits on.
TEST_P(EepromSaveEnd, IsToldOnce) {
    Connect();
    Write(pid::Cp, 1500);
    std::vector<bool> ends;
    QObject::connect(&eeprom, &EepromSave::Ended, [&](bool saved) { ends.push_back(saved); });
    bus.eepromCode = GetParam() == SaveEnd::Refused ? 5 : 0;
    bus.silent = GetParam() == SaveEnd::NoAnswer;
    ASSERT_TRUE(eeprom.Save());
    if (GetParam() == SaveEnd::Dropped) drive.Cancel();
    Pump();
    // Exactly one Ended signal, true only when the drive answered the save, and Saving is false
    // afterwards.
    EXPECT_EQ(ends, std::vector<bool>{GetParam() == SaveEnd::Answered});
    EXPECT_FALSE(eeprom.Saving());
}

INSTANTIATE_TEST_SUITE_P(Ends, EepromSaveEnd,
                         ::testing::Values(SaveEnd::Answered, SaveEnd::Refused, SaveEnd::NoAnswer, SaveEnd::Dropped));

TEST(ChangesStoredSettings, WritesOfSettingsAndTheTuningOnly) {
    ParameterMirror mirror;
    TraceBlock trace;
    DriveCallbacks callbacks;
    // The lists are built over a fresh mirror, trace and callbacks; only their contents are
    // checked, and nothing is sent.
    CommandLists lists(mirror, trace, callbacks);
    const struct {
        const char* name;
        CommandList list;
        bool changes;
    } cases[] = {
        {"write Cp", lists.WriteParam0List, true},
        {"write back", lists.WriteBackList, true},
        {"auto-tune", lists.AutoTuneList, true},
        {"anti-resonance", lists.AntiResAmp1List, true},
        {"free motor (137)", lists.FreeMotorList, false},
        {"speed generator", lists.GeneratorList, false},
        {"speed", lists.SpeedWriteList, false},
        {"EEPROM save", lists.EepromSaveList, false},
        {"read-back", lists.ReadBackList34, false},
        {"poll", lists.PollMonitorList, false},
    };
    // Only the parameter write, the write back, the auto-tune and the anti-resonance lists count
    // as changing the stored settings.
    for (const auto& c : cases) EXPECT_EQ(ChangesStoredSettings(c.list), c.changes) << c.name;
}

}  // namespace
}  // namespace ordalis::test
