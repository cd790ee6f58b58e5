#pragma once
// A drive window over the real session and link on an in-memory port with fake timers.
// The scripted drive answers when the test says, with the status it wants, so a write can
// be kept in flight while the window is used.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/DriveSession.h"
#include "core/Session.h"
#include "tests/support/FakePort.h"
#include "tests/support/FakeTimer.h"
#include "tests/support/ScriptedDrive.h"
#include "tests/uisupport/RecordingUiPrompt.h"

namespace ordalis::test {

class DriveWindowTest : public ::testing::Test {
protected:
    FakeTimerFactory timers;
    FakePort port{true};
    ScriptedDrive scripted{port};
    RecordingUiPrompt prompt;
    Session session{port, timers, prompt, 1u};
    DriveSession drive{session, timers, prompt};
    QWidget owner;
    int linkLost = 0;

    DriveWindowTest() {
        QObject::connect(&drive, &DriveSession::LinkLost, [this] { ++linkLost; });
        Connect();
    }

    // Connects and reads the drive back, answering every request, as the program does
    // before a window may ask for anything; then the poll rests and Sent() starts empty.
    void Connect() {
        drive.ConnectDrive(1, 9600, 1);
        for (int i = 0; i < 2000 && drive.CurrentState() != LinkState::Ready; ++i) {
            if (scripted.Waiting()) scripted.Answer();
            timers.Advance(20);
            QApplication::processEvents();
        }
        ASSERT_EQ(drive.CurrentState(), LinkState::Ready);
        drive.StopPoll();
        AnswerAll();
        Sent();
    }

    // Requests heard since the last call.
    std::vector<std::string> Sent() {
        std::vector<std::string> out(scripted.requests.begin() + static_cast<long>(seen_), scripted.requests.end());
        seen_ = scripted.requests.size();
        return out;
    }
    // Answers the request on the wire and lets deferred work run.
    void Answer(uint8_t code = 0) {
        scripted.Answer(code);
        QApplication::processEvents();
    }
    void AnswerAll() {
        for (int guard = 0; scripted.Waiting() && guard < 100; ++guard) Answer();
    }
    // No answer: the time-outs and re-sends run out (status 131).
    void Silence() {
        for (int i = 0; i < 10 && !session.link.IsLinkLost(); ++i) timers.Advance(1000);
        QApplication::processEvents();
    }

    template <typename T>
    T* Find(QWidget* w, const char* name) const {
        return w->findChild<T*>(QString::fromLatin1(name));
    }

private:
    size_t seen_ = 0;
};

using Sends = std::vector<std::string>;

}  // namespace ordalis::test
