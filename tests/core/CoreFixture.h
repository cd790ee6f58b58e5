#pragma once
// The drive session over a real DriveLink on an in-memory port with fake timers. FakeBus
// plays the drives: they answer at their own baud rate only, a zero byte at 110 baud sets
// them to 9600, and a write of parameter 53 switches them after the answer. Every port
// action is logged with the fake clock's time.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "core/DriveSession.h"
#include "core/Session.h"
#include "core/UiPrompt.h"
#include "link/Codec.h"
#include "tests/support/FakePort.h"
#include "tests/support/FakeTimer.h"
#include "tests/support/Requests.h"

namespace ordalis::test {

class TimedPort : public FakePort {
public:
    explicit TimedPort(FakeTimerFactory& timers) : FakePort(false), timers_(timers) {}
    std::vector<std::string> events;  // "160 baud 9600", "50 write 00", "161 write D53", ...
    std::map<std::string, PortOpenError> openResults;  // by CommName; others open

    // "00" for a lone byte, else the request and its address: "A@1", "D53@1", "C55@10".
    static std::string Describe(const std::vector<uint8_t>& f) {
        const auto r = DecodeRequest(f.data(), f.size());
        return r ? FrameName(f) + "@" + std::to_string(r->address) : Hexify(f);
    }

    void SetCommName(const std::string& name) override {
        Log("name " + name);
        FakePort::SetCommName(name);
    }
    void SetBaudRate(int32_t baud) override {
        Log("baud " + std::to_string(baud));
        FakePort::SetBaudRate(baud);
    }
    PortOpenError Open() override {
        Log("open");
        auto it = openResults.find(CommName());
        openResult = it == openResults.end() ? PortOpenError::None : it->second;
        return FakePort::Open();
    }
    void Close() override {
        if (IsOpen()) Log("close");
        FakePort::Close();
    }
    bool Write(const uint8_t* bytes, size_t count) override {
        Log("write " + Describe(std::vector<uint8_t>(bytes, bytes + count)));
        return FakePort::Write(bytes, count);
    }
    void ClearEvents() { events.clear(); }

private:
    void Log(const std::string& what) { events.push_back(std::to_string(timers_.Now()) + " " + what); }
    FakeTimerFactory& timers_;
};

struct FakeDrive {
    uint8_t address;
    int32_t baud = 9600;
    std::string model = "LQ340";
    uint8_t conditionCode = 0;  // answers the communication test with this code when set
    int refuseId = -1;          // a read of this id is answered with refuseCode
    uint8_t refuseCode = 1;
    int refuseWriteId = -1;     // a write of this id is answered with refuseWriteCode
    uint8_t refuseWriteCode = 4;
    std::map<uint16_t, std::vector<uint8_t>> values{};  // written values, answered to reads
};

class FakeBus {
public:
    explicit FakeBus(TimedPort& port) : port_(port) {
        port_.onWrite = [this](const std::vector<uint8_t>& frame) { Heard(frame); };
    }
    std::vector<FakeDrive> drives;
    // The drives' answers are late (kept back), or reach the port without being
    // delivered (a GUI thread that stalls).
    bool late = false;
    bool arriveOnly = false;

    // Answers go out on the next Deliver, never from inside the write that caused them.
    void Deliver() {
        if (late) return;
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& frame : pending)
            if (port_.IsOpen()) arriveOnly ? port_.Arrive(frame) : port_.Inject(frame);
    }
    FakeDrive* Find(uint8_t address) {
        for (auto& d : drives)
            if (d.address == address) return &d;
        return nullptr;
    }

private:
    void Heard(const std::vector<uint8_t>& written) {
        if (port_.BaudRate() == 110) {
            if (written == std::vector<uint8_t>{0x00})
                for (auto& d : drives) d.baud = 9600;
            return;
        }
        const auto r = DecodeRequest(written.data(), written.size());
        if (!r) return;
        FakeDrive* d = Find(r->address);
        if (!d || d->baud != port_.BaudRate()) return;
        const uint8_t cmd = r->command;
        const uint16_t id = r->id;
        if (cmd == CmdRead && id == d->refuseId) {
            Answer(d->address, 1, {d->refuseCode});
        } else if (cmd == CmdWrite && id == d->refuseWriteId) {
            Answer(d->address, 1, {d->refuseWriteCode});
        } else if (cmd == CmdRead && d->values.count(id)) {
            Answer(d->address, 0, d->values[id]);
        } else if (cmd == CmdCommTest && d->conditionCode) {
            Answer(d->address, 1, {d->conditionCode});
        } else if (cmd == CmdRead && id == 55) {
            Answer(d->address, 0, std::vector<uint8_t>(d->model.begin(), d->model.end()));
        } else {
            Answer(d->address, 0, {});
            if (cmd == CmdWrite && id == 53) d->baud = static_cast<int32_t>(RequestValue(*r));
            else if (cmd == CmdWrite && !r->data.empty()) d->values[id] = r->data;
        }
    }
    void Answer(uint8_t address, uint8_t status, const std::vector<uint8_t>& data) {
        pending_.push_back(EncodeAnswer(address, status, data.data(), static_cast<uint8_t>(data.size())));
    }
    TimedPort& port_;
    std::vector<std::vector<uint8_t>> pending_;
};

// The requests written to the port from index `from` on, in the frame notation:
// "D0=1200", "C127", "H0".
inline std::vector<std::string> DecodedRequests(const FakePort& port, size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < port.written.size(); ++i)
        if (const auto r = DecodeRequest(port.written[i].data(), port.written[i].size())) out.push_back(RequestText(*r));
    return out;
}

// Runs the fake clock ms milliseconds, delivering the drives' answers as they come and
// letting deferred steps run on the event loop.
inline void RunBus(FakeBus& bus, FakeTimerFactory& timers, int ms) {
    for (int i = 0; i < ms; ++i) {
        bus.Deliver();
        QCoreApplication::processEvents();
        timers.Advance(1);
    }
    bus.Deliver();
    QCoreApplication::processEvents();
}

// Records messages; a modal dialog returns 0 at once (the core opens none itself).
class RecordingTextPrompt : public UiPrompt {
public:
    QStringList messages;
    void ShowText(const QString& text) override { messages << text; }
    int ExecModal(QDialog&) override { return 0; }
};

// Session, drive session and bus. Run(ms) moves the fake clock, delivering answers and
// letting deferred steps (messages, the lost link) run on the event loop.
class CoreTest : public ::testing::Test {
protected:
    CoreTest() {
        QObject::connect(&drive, &DriveSession::LinkLost, [this] { ++linkLost; });
        QObject::connect(&drive, &DriveSession::Message, [this](const QString& t) { messages << t; });
    }

    void Run(int ms) { RunBus(bus, timers, ms); }

    // Connects to the drive at address at 9600 baud and reads it back, as the program does
    // before any window may ask for something; then the poll rests and the port's record
    // of writes starts empty. The bus must hold the drive.
    void ConnectReady(uint8_t address = 1) {
        drive.ConnectDrive(1, 9600, address);
        for (int i = 0; i < 100 && drive.CurrentState() != LinkState::Ready; ++i) Run(100);
        ASSERT_EQ(drive.CurrentState(), LinkState::Ready);
        drive.StopPoll();
        Run(100);
        port.written.clear();
        port.ClearEvents();
    }

    FakeTimerFactory timers;
    TimedPort port{timers};
    FakeBus bus{port};
    RecordingTextPrompt prompt;
    Session session{port, timers, prompt, 7};
    DriveSession drive{session, timers, prompt};
    int linkLost = 0;
    QStringList messages;
};

}  // namespace ordalis::test
