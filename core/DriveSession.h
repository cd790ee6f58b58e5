#pragma once
// One connection to one drive, without widgets: the connect operation (wake-up byte at
// 110 baud, probe at 9600, baud switch), identify, read-back of 24 or 34 parameters, the
// fault check, the 300 ms status poll that doubles as the link watchdog, and the lost
// link. It reports through signals; the ones that lead to a modal window (LinkLost,
// Message, ReadBackFailed) are emitted from the event loop, never from inside a link
// callback. Windows reach the drive through its DriveAccess side, the capture through its
// CaptureAccess side; both go through the one request path.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "core/CaptureAccess.h"
#include "core/DriveAccess.h"
#include "core/RequestPath.h"
#include "core/Session.h"

namespace ordalis {

class LinkTimer;
class TimerFactory;
class UiPrompt;

// The connection, one state at a time. Transitions (all in DriveSession):
//   Idle/Ready/Lost --ConnectDrive--> Waking --zero byte sent, 110 ms--> Probing
//   Probing --rate write sent--> SwitchingRate --port at the new rate--> Identifying
//   Idle/Ready/Lost --AttachDrive, several rates--> Probing --an answer--> Identifying
//   Idle/Ready/Lost --AttachDrive, one rate--> Identifying
//   Identifying --model known, no read-back asked for (AttachDrive)--> Ready
//   Identifying --model known--> ReadingBack --every record answered--> Ready
//   Ready --a parameter file is loaded--> WritingBack --its list ended--> Ready
//   any but Idle --no answer after the re-sends--> Lost
//   Waking..ReadingBack --a port that will not open, a refused record or an unknown
//   model--> Idle;  any but Lost --Cancel--> Idle
enum class LinkState : uint8_t {
    Idle,
    Waking,         // the port at 110 baud for the wake-up byte: nothing else may go out
    Probing,        // communication test and the write of the rate, at 9600 baud; or (attach)
                    // the model read at each rate the drive may run at
    SwitchingRate,  // the drive was told the rate: the port changes under a held link
    Identifying,    // the model name is read
    ReadingBack,    // the drive's parameters are read into the mirror
    Ready,          // read back: requests go out, the poll runs (LQ/TR models)
    WritingBack,    // a parameter file is written into the drive
    Lost,           // the drive stopped answering: nothing goes out until a new connection
};
const char* LinkStateName(LinkState state);

class DriveSession : public DriveAccess, private CaptureAccess {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 300;
    static constexpr int kReadBackPauseMs = 100;

    DriveSession(Session& state, TimerFactory& timers, UiPrompt& prompt, QObject* parent = nullptr);
    ~DriveSession() override;

    Session& State() { return state_; }
    DriveLink& Link() { return state_.link; }
    LinkState CurrentState() const { return linkState_; }
    // Read back (Ready or WritingBack): requests may go out.
    bool DriveReadBack() const { return linkState_ == LinkState::Ready || linkState_ == LinkState::WritingBack; }
    RequestPath& Requests() { return requests_; }

    // --- connect operation
    // Starts the sequence; a sequence already running is dropped first. The poll stops.
    void ConnectDrive(uint8_t port, int32_t baud, uint8_t address);
    // Reaches the drive at `address` as it is now: no wake-up byte (it would wake every
    // drive of the bus to 9600) and no write of parameter 53. With one rate the model is
    // read at it; with several, each is tried in turn with a short time-out until the
    // drive answers. Then, with readBack, the model's read-back list as ConnectDrive's
    // connection; without, Ready at once (no poll). A port already open under the same
    // name stays open, so a line of drives is served over one opened port.
    void AttachDrive(uint8_t port, const std::vector<int32_t>& rates, uint8_t address, bool readBack);
    // The drive was told another rate and has answered: the line follows it.
    void FollowRate(int32_t rate);
    // The stored link's selection; false (nothing happens) when it has none.
    bool ConnectSelection();
    // From ConnectDrive until the drive is read back or the attempt ended.
    bool IsConnecting() const;
    // The rate the line last ran at (9600 before any connection): where an address search
    // starts. Never the wake-up rate.
    int32_t LineRate() const { return lineRate_; }
    // Ends the connection, being set up or read back, and drops every request (the port is
    // about to be taken over by someone else).
    void Cancel();

    // --- status poll (RdErrorIntval)
    void StartPoll();
    void StopPoll();
    bool IsPolling() const;
    void RdErrorIntvalTimer();
    LinkTimer& PollTimer() { return *pollTimer_; }

    // --- DriveAccess
    const ParameterMirror& Mirror() const override { return state_.mirror; }
    uint8_t Language() const override { return state_.settings.LanguageIndex; }
    UiPrompt& Prompt() override { return prompt_; }
    WriteOutcome WriteParameter(uint16_t id, int64_t value, WriteMode mode = WriteMode::IfChanged) override;
    RequestId Run(DriveCommand command, std::initializer_list<StoredValue> values = {}) override;
    NotTaken WhyNotTaken() const override { return requests_.WhyNotTaken(); }
    RequestId WriteRequest(uint16_t id, int64_t value) override;
    RequestId ReadRequest(uint16_t id) override { return requests_.Read(id); }
    PollRegistration RegisterPoll(PollKind kind, std::function<void()> onPolled) override;
    bool GeneratorRunning() const override { return generatorRunning_; }
    uint8_t Address() const override { return state_.link.SlaveAddress; }
    CaptureAccess& Capture() override { return *this; }

    // --- for core features (not windows)
    // A parameter file's write-back: the mirror holds the file's values; windows are told
    // (MirrorLoaded), the poll rests, and the list goes out through the request path.
    // False when no drive is read back or a write-back runs.
    bool StartWriteBack(const CommandList& list);
    // The EEPROM save, after any write-back asked for before it.
    RequestId SaveEeprom(const CommandList& list);
    // No write waits or is on its way.
    bool WritesIdle() const { return requests_.Idle(); }

    // Completion procedures of the probe, read-back and poll lists (bound to their slots).
    void BaudSwitchStep(uint16_t status);
    void IdentifyDone(uint16_t status);
    void ReadBackStep(uint16_t status);
    void PollStatusDone(uint16_t status);
    void PollParaDone(uint16_t status);

signals:
    // A connection starts (ConnectDrive): the poll is stopped, a finished read-back's
    // pending panel must not come back.
    void ConnectStarted();
    void ReadBackStarted(int total);
    // The model name was read and is one of the known models.
    void Identified(const QString& modelName);
    // One more record answered. The first one opens the progress display.
    void ReadBackProgress(int done, int total);
    // Every record answered (the progress display closes 700 ms later).
    void ReadBackDone(const QString& modelName);
    // The read-back stopped at a refused record: the message names it.
    void ReadBackFailed(const QString& message);
    // The connection moved to another state.
    void StateChanged(ordalis::LinkState state);
    void StatusPolled();
    void ParametersPolled();
    // The drive stopped answering (once per loss): the connection-failure dialog.
    void LinkLost();
    // A message for the user (the fault code after a read-back, a port that would not open).
    void Message(const QString& text);
    // The drive refused a write (result.id, result.code); the user is told through the
    // prompt and the parameter is read back.
    void WriteRefused(const ordalis::RequestResult& result);
    // A list that changes a setting the drive keeps in its EEPROM was queued.
    void SettingsWritten();

private:
    struct PollRequest {
        uint64_t id;
        PollKind kind;
        std::function<void()> onPolled;
    };

    // --- CaptureAccess
    TraceBlock& Trace() override { return state_.trace; }
    ScopeSlots& Slots() override { return state_.callbacks; }
    bool SendRecorder(RecorderList list, int channel) override;
    void SetRunDelay(uint16_t ms) override { state_.link.SetRunDelay(ms); }
    void SetRunNext(uint8_t offset) override { state_.link.SetRunNext(offset); }
    void EndCapture() override { requests_.EndCapture(); }
    void OnCut(std::function<void(CaptureCut)> cut) override { requests_.OnCaptureCut(std::move(cut)); }

    void Enter(LinkState next);
    void BeginConnection(uint8_t address);
    void ProbeRate();
    void RateProbeStep(uint16_t status);
    void EndRateProbe();
    void After(int ms, std::function<void()> step);
    bool OpenPort();
    void BackToLineRate();
    void ReadFailed(uint16_t id, uint16_t status);
    void NoAnswer();
    void Tell(const QString& text);
    void FinishReadBack();
    void EndReadBack();
    bool Wants(PollKind kind) const;
    void Notify(PollKind kind);
    void WriteRefusedNow(const RequestResult& result);
    void SetGeneratorRunning(bool running);
    void GeneratorSwitchEnded(RequestId id, const RequestResult& result);
    // Tells of a queued write of a stored setting (SettingsWritten).
    void Written(const CommandList& list);

    Session& state_;
    UiPrompt& prompt_;
    std::unique_ptr<LinkTimer> stepTimer_;
    std::unique_ptr<LinkTimer> pollTimer_;
    std::function<void()> step_;
    LinkState linkState_ = LinkState::Idle;
    int32_t targetBaud_ = 9600;
    int32_t lineRate_ = 9600;
    bool generatorRunning_ = false;
    std::map<RequestId, bool> generatorSwitches_;  // switches on their way: running when done

    // AttachDrive: the rates still to try, the RunQueue settings they borrow the queue
    // from, and whether the model's list is read after the identify.
    std::vector<int32_t> attachRates_;
    size_t attachRate_ = 0;
    bool probingRates_ = false;
    uint8_t savedRunTimeout_ = 200;
    uint8_t savedRunRetries_ = 3;
    bool readBackAfterIdentify_ = true;
    CommandRecord rateProbe_;

    // The read-back list while ReadingBack.
    const CommandList* readBackList_ = nullptr;
    int readBackPos_ = 0;

    std::list<PollRequest> polls_;
    uint64_t nextPollId_ = 0;
    RequestPath requests_;

    CompletionSlot::Binding baudSwitchBinding_, identifyBinding_, readBackBinding_, pollStatusBinding_,
        pollParaBinding_;
    NotifySlot::Binding linkLostBinding_;
};

}  // namespace ordalis
