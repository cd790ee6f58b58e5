// The connect operation of DriveSession: wakes the drive with a zero byte at 110 baud,
// queues ProbeList at 9600 baud and switches the port to the chosen rate once the drive
// has been told it (BaudSwitchStep). The waits run as single-shot timers, so the window
// stays responsive while the bytes keep their timing. AttachDrive reaches a drive at the
// rate it runs at, changing nothing on the bus.
#include <string>

#include "core/Deferred.h"
#include "core/DriveSession.h"
#include "core/Texts.h"
#include "link/LinkTimer.h"

namespace ordalis {

namespace {
constexpr int32_t kWakeBaud = 110;
constexpr int32_t kProbeBaud = 9600;
// A rate the drive does not run at gives no answer: one short wait and one re-send each.
constexpr uint8_t kRateProbeTimeoutMs = 100;
constexpr uint8_t kRateProbeRetries = 1;
}  // namespace

void DriveSession::After(int ms, std::function<void()> step) {
    step_ = std::move(step);
    stepTimer_->Start(ms);
}

// The port is about to be taken over: a connection being set up, or one read back, ends
// here, with nothing left on the wire that could time out into a failure dialog later.
void DriveSession::Cancel() {
    stepTimer_->Stop();
    step_ = nullptr;
    EndRateProbe();
    if (linkState_ == LinkState::SwitchingRate) state_.link.Release(true);
    if (linkState_ == LinkState::Waking) BackToLineRate();
    if (linkState_ == LinkState::Idle || linkState_ == LinkState::Lost) return;
    // Whatever waited for the drive ends with the connection (also a read-back drive's:
    // the wizard takes the port over for its search).
    StopPoll();
    EndReadBack();
    requests_.Drop();
    state_.link.ResetLink();
    Enter(LinkState::Idle);
}

// 110 baud is for the wake-up byte only: a connect that ends there leaves the port at the
// rate the line last ran at, which the address search then uses.
void DriveSession::BackToLineRate() { state_.Port().SetBaudRate(lineRate_); }

bool DriveSession::OpenPort() {
    SerialPort& port = state_.Port();
    const PortOpenError error = port.Open();
    if (error == PortOpenError::None) return true;
    Tell(PortOpenErrorText(state_, QString::fromStdString(port.CommName()), error));
    return false;
}

// The poll stops, and whatever was in flight or waiting (a read-back, a re-send, a
// window's request, a capture) is dropped before the port changes under it.
void DriveSession::BeginConnection(uint8_t address) {
    StopPoll();
    EndReadBack();
    requests_.Drop();
    SetGeneratorRunning(false);  // known again once the new drive is read back
    // The name is the new drive's or none: an identify answer that copies nothing must
    // not leave the previous drive's name to choose the read-back list.
    state_.mirror.SetModelName({});
    emit ConnectStarted();
    DriveLink& link = state_.link;
    link.ResetLink();
    link.SetRunDelay(0);
    link.SlaveAddress = address;
}

bool DriveSession::ConnectSelection() {
    const auto selection = state_.settings.linkRecord.Selection();
    if (!selection) return false;
    ConnectDrive(selection->port, selection->baud, selection->address);
    return true;
}

void DriveSession::ConnectDrive(uint8_t port, int32_t baud, uint8_t address) {
    Cancel();
    readBackAfterIdentify_ = true;
    // Nothing may go out at 110 baud but the wake-up byte.
    Enter(LinkState::Waking);
    BeginConnection(address);
    SerialPort& serial = state_.Port();
    targetBaud_ = baud;
    serial.SetCommName("COM" + std::to_string(port));
    serial.SetBaudRate(kWakeBaud);
    serial.Close();
    if (!OpenPort()) {
        BackToLineRate();
        Enter(LinkState::Idle);
        return;
    }
    // At 110 baud the start bit and eight zero bits hold the line low for about 82 ms,
    // which the drive takes as the wake-up; it then listens at 9600.
    After(50, [this] {
        const uint8_t zero = 0x00;
        state_.Port().Write(&zero, 1);
        After(110, [this] {
            Enter(LinkState::Probing);
            state_.Port().SetBaudRate(kProbeBaud);
            lineRate_ = kProbeBaud;
            state_.mirror.SetI32(pid::BaudRate, targetBaud_);
            state_.link.ResetLink();
            state_.link.SendRunList(state_.lists.ProbeList);
        });
    });
}

void DriveSession::AttachDrive(uint8_t port, const std::vector<int32_t>& rates, uint8_t address, bool readBack) {
    Cancel();
    readBackAfterIdentify_ = readBack;
    BeginConnection(address);
    // The read-back counts from 0 again (the program's connection does so when it writes the rate).
    state_.progressCounter = 0;
    DriveLink& link = state_.link;
    SerialPort& serial = state_.Port();
    attachRates_ = rates.empty() ? std::vector<int32_t>{lineRate_} : rates;
    attachRate_ = 0;
    const std::string name = "COM" + std::to_string(port);
    if (serial.CommName() != name || !serial.IsOpen()) {
        serial.Close();
        serial.SetCommName(name);
        serial.SetBaudRate(attachRates_.front());
        if (!OpenPort()) return;
    }
    if (attachRates_.size() > 1) {
        Enter(LinkState::Probing);
        savedRunTimeout_ = link.Queue(RunQueue).answerTimeout;
        savedRunRetries_ = link.Queue(RunQueue).timeoutRetryLimit;
        probingRates_ = true;
        ProbeRate();
        return;
    }
    FollowRate(attachRates_.front());
    Enter(LinkState::Identifying);
    // The identify record of the program's connection, with IdentifyDone.
    link.SendRunList(state_.lists.ProbeList.Records + state_.lists.ProbeList.Count - 1, 1);
}

void DriveSession::FollowRate(int32_t rate) {
    state_.Port().SetBaudRate(rate);
    lineRate_ = rate;
}

void DriveSession::ProbeRate() {
    FollowRate(attachRates_[attachRate_]);
    DriveLink& link = state_.link;
    link.ResetLink();
    link.SetRunTimeout(kRateProbeTimeoutMs);
    link.SetRunRetries(kRateProbeRetries);
    rateProbe_ = state_.lists.ProbeList.Records[state_.lists.ProbeList.Count - 1];
    rateProbe_.Callback = [this](uint16_t status, const uint8_t*, uint8_t) { RateProbeStep(status); };
    link.SendRunList(&rateProbe_, 1);
}

void DriveSession::RateProbeStep(uint16_t status) {
    if (linkState_ != LinkState::Probing || !probingRates_ || status == Sent || status == Retrying) return;
    if (status == ordalis::NoAnswer && attachRate_ + 1 < attachRates_.size()) {
        ++attachRate_;
        // From the event loop: the link is still inside its time-out handling.
        After(0, [this] { ProbeRate(); });
        return;
    }
    EndRateProbe();
    Enter(LinkState::Identifying);
    // The drive answered the model read (or refused it, or no rate answered): as the
    // identify's answer.
    IdentifyDone(status);
}

void DriveSession::EndRateProbe() {
    if (!probingRates_) return;
    probingRates_ = false;
    state_.link.SetRunTimeout(savedRunTimeout_);
    state_.link.SetRunRetries(savedRunRetries_);
}

void DriveSession::BaudSwitchStep(uint16_t status) {
    if (status == ordalis::NoAnswer) {
        NoAnswer();
        return;
    }
    if (status != Sent) return;
    // The write of the new rate has just gone out at the old rate. The drive answers at
    // the old rate and then listens at the new one: keep what arrives meanwhile and start
    // the answer time-out only once the port runs at the new rate.
    state_.progressCounter = 0;
    Enter(LinkState::SwitchingRate);
    state_.link.Hold();
    After(200, [this] {
        SerialPort& serial = state_.Port();
        if (targetBaud_ == serial.BaudRate()) {
            Enter(LinkState::Identifying);
            state_.link.Release(false);
            return;
        }
        // The answer to the write may be waiting in the port still (a stalled thread):
        // take it in first, closing would throw it away and cost a re-send.
        serial.DrainReceived();
        serial.Close();
        serial.SetBaudRate(targetBaud_);
        lineRate_ = targetBaud_;
        if (serial.Open() != PortOpenError::None) {
            // The port opened a moment ago: gone now, the drive's cable was pulled. The
            // answer time-out that follows reports it in the failure dialog, the one
            // report of a lost drive (a port message as well would be a second box).
            Enter(LinkState::Identifying);
            state_.link.Release(true);
            return;
        }
        After(100, [this] {
            Enter(LinkState::Identifying);
            // The answer to the write came at the old rate before the switch: it is
            // handled as usual, and the next record goes out at the new rate.
            state_.link.Release(false);
        });
    });
}

}  // namespace ordalis
