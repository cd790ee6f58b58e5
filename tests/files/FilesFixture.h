#pragma once
// A connected LQ340 over the real link on an in-memory port: the scripted drive answers
// every request on the next pump (never inside the write), keeps the values written, can
// refuse writes of chosen ids and answer the EEPROM save with a condition code.
#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "core/DriveSession.h"
#include "core/EepromSave.h"
#include "core/Session.h"
#include "core/UiPrompt.h"
#include "core/WriteBack.h"
#include "tests/support/FakePort.h"
#include "tests/support/FakeTimer.h"
#include "tests/support/ScriptedDrive.h"

namespace ordalis::test {

class TextPrompt : public UiPrompt {
public:
    QStringList messages;
    void ShowText(const QString& text) override { messages << text; }
    int ExecModal(QDialog&) override { return 0; }
};

class FilesTest : public ::testing::Test {
protected:
    FakePort port{true};
    FakeTimerFactory timers;
    TextPrompt prompt;
    Session session{port, timers, prompt, 3};
    DriveSession drive{session, timers, prompt};
    ScriptedDrive bus{port, ScriptedDrive::OnDeliver};
    WriteBack files{drive, 11};
    EepromSave eeprom{drive};
    int linkLost = 0;

    FilesTest() { QObject::connect(&drive, &DriveSession::LinkLost, [this] { ++linkLost; }); }

    // Answers until the line is quiet: deferred steps run, the read-back's and write-back's
    // 100 ms pause passes, the answer time-outs fire when nothing answers.
    void Pump(int maxSteps = 2000) {
        for (int i = 0; i < maxSteps; ++i) {
            QCoreApplication::processEvents();
            if (bus.Deliver()) continue;
            if (session.link.RunDelayPending()) {
                timers.Advance(DriveSession::kReadBackPauseMs);
                continue;
            }
            if (session.link.AwaitingAnswer()) {
                timers.Advance(session.link.Queue(session.link.InFlightQueue()).answerTimeout);
                continue;
            }
            QCoreApplication::processEvents();
            return;
        }
    }

    // Identified and read back (the LQ/TR family polls from then on).
    void Connect(const std::string& model = "LQ340", uint16_t modelCode = 340) {
        bus.model = model;
        bus.params[pid::ModelCode] = modelCode;
        session.mirror.SetModelName(model);
        drive.IdentifyDone(Answered);
        Pump();
        ASSERT_EQ(drive.CurrentState(), LinkState::Ready);
        ASSERT_EQ(drive.IsPolling(), model != "HV120");
        bus.requests.clear();
    }
};

}  // namespace ordalis::test
