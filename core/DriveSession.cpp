// Identify, read-back, fault check, the status poll, the lost link and the window side
// (DriveAccess). The connect operation itself is in ConnectSequence.cpp.
#include "core/DriveSession.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "core/Deferred.h"
#include "core/EepromSave.h"
#include "core/Texts.h"
#include "core/UiPrompt.h"
#include "core/WriteTexts.h"
#include "link/Codec.h"
#include "link/LinkTimer.h"
#include "model/ModelFamily.h"

namespace ordalis {


// ---------------------------------------------------------------- poll registration

PollRegistration::PollRegistration(PollRegistration&& o) noexcept : release_(std::move(o.release_)) {
    o.release_ = nullptr;
}

PollRegistration& PollRegistration::operator=(PollRegistration&& o) noexcept {
    if (this != &o) {
        Release();
        release_ = std::move(o.release_);
        o.release_ = nullptr;
    }
    return *this;
}

void PollRegistration::Release() {
    auto release = std::move(release_);
    release_ = nullptr;
    if (release) release();
}

// ---------------------------------------------------------------- session

const char* LinkStateName(LinkState state) {
    switch (state) {
        case LinkState::Idle: return "idle";
        case LinkState::Waking: return "waking";
        case LinkState::Probing: return "probing";
        case LinkState::SwitchingRate: return "switching rate";
        case LinkState::Identifying: return "identifying";
        case LinkState::ReadingBack: return "reading back";
        case LinkState::Ready: return "ready";
        case LinkState::WritingBack: return "writing back";
        case LinkState::Lost: return "lost";
    }
    return "?";
}

DriveSession::DriveSession(Session& state, TimerFactory& timers, UiPrompt& prompt, QObject* parent)
    : DriveAccess(parent),
      state_(state),
      prompt_(prompt),
      stepTimer_(timers.CreateTimer()),
      pollTimer_(timers.CreateTimer()),
      requests_(state, this,
                {[this] { return DriveReadBack() && !state_.link.IsLinkLost(); },
                 [this](const RequestResult& result) { WriteRefusedNow(result); },
                 [this](uint16_t id) {
                     if (id == pid::WorkMode) SetGeneratorRunning(state_.mirror.GetI16(id) == WorkModeGeneratorOn);
                     emit ValueRestored(id);
                 },
                 [this] { NoAnswer(); },
                 [this](RequestId id, const RequestResult& result) {
                     GeneratorSwitchEnded(id, result);
                     // A window may open a message box for it: from the event loop.
                     RunDeferred(this, [this, id, result] { emit RequestDone(id, result); });
                 },
                 [this] {
                     if (linkState_ == LinkState::WritingBack) Enter(LinkState::Ready);
                 }}) {
    qRegisterMetaType<RequestResult>();
    stepTimer_->OnTimeout = [this] {
        auto step = std::move(step_);
        step_ = nullptr;
        if (step) step();
    };
    pollTimer_->OnTimeout = [this] {
        pollTimer_->Start(kPollIntervalMs);
        RdErrorIntvalTimer();
    };
    DriveCallbacks& cb = state_.callbacks;
    linkLostBinding_ = cb.LinkLost.Bind([this] { NoAnswer(); });
    baudSwitchBinding_ = cb.BaudSwitchStep.Bind([this](uint16_t s, const uint8_t*, uint8_t) { BaudSwitchStep(s); });
    identifyBinding_ = cb.IdentifyDone.Bind([this](uint16_t s, const uint8_t*, uint8_t) { IdentifyDone(s); });
    readBackBinding_ = cb.ReadBackStep.Bind([this](uint16_t s, const uint8_t*, uint8_t) { ReadBackStep(s); });
    pollStatusBinding_ = cb.PollStatusDone.Bind([this](uint16_t s, const uint8_t*, uint8_t) { PollStatusDone(s); });
    pollParaBinding_ = cb.PollParaDone.Bind([this](uint16_t s, const uint8_t*, uint8_t) { PollParaDone(s); });
}

DriveSession::~DriveSession() {
    stepTimer_->Stop();
    pollTimer_->Stop();
}

void DriveSession::Enter(LinkState next) {
    if (linkState_ == next) return;
    linkState_ = next;
    emit StateChanged(next);
}

bool DriveSession::IsConnecting() const {
    switch (linkState_) {
        case LinkState::Waking:
        case LinkState::Probing:
        case LinkState::SwitchingRate:
        case LinkState::Identifying:
        case LinkState::ReadingBack: return true;
        default: return false;
    }
}

void DriveSession::Tell(const QString& text) {
    RunDeferred(this, [this, text] { emit Message(text); });
}

// Every "no answer after the re-sends" ends here: the poll stops, whatever waited for the
// drive is dropped, and the failure dialog is asked for once, after the link's time-out
// handling has returned.
void DriveSession::NoAnswer() {
    StopPoll();
    if (linkState_ == LinkState::Lost) return;
    Enter(LinkState::Lost);
    requests_.Drop();
    RunDeferred(this, [this] { emit LinkLost(); });
}

// ---------------------------------------------------------------- identify and read-back

void DriveSession::IdentifyDone(uint16_t status) {
    if (status == ordalis::NoAnswer) {
        NoAnswer();
        return;
    }
    if (status == Sent) return;
    if (status != Answered) {
        // The drive refused the name: told as a refused read-back record is.
        ReadFailed(pid::ModelName, status);
        return;
    }
    const std::string name = state_.mirror.ModelName();
    if (IsHv120(name)) {
        readBackList_ = &state_.lists.ReadBackList24;
    } else if (IsLqTrFamily(name)) {
        readBackList_ = &state_.lists.ReadBackList34;
    } else {
        // An unknown model: silent, nothing read back, the attempt ends.
        Enter(LinkState::Idle);
        return;
    }
    emit Identified(QString::fromStdString(name));
    if (!readBackAfterIdentify_) {
        readBackList_ = nullptr;
        Enter(LinkState::Ready);
        return;
    }
    Enter(LinkState::ReadingBack);
    readBackPos_ = 0;
    emit ReadBackStarted(readBackList_->Count);
    state_.link.SendRunList(*readBackList_);
}

void DriveSession::ReadBackStep(uint16_t status) {
    if (status == ordalis::NoAnswer) {
        NoAnswer();
        return;
    }
    if (linkState_ != LinkState::ReadingBack || !readBackList_ || status == Sent) return;
    // Every status but these ends a record of the list: it tells which one failed.
    const int record = readBackPos_++;
    if (status != Answered) {
        // A refused record (132) or a drive condition code: say which one and leave the
        // read-back, rather than leave the progress display waiting for a count it will
        // never reach. Panel and tool bar stay off: part of the mirror is stale.
        const uint16_t id = record < readBackList_->Count ? readBackList_->Records[record].ParamId : 0;
        ReadFailed(id, status);
        return;
    }

    ++state_.progressCounter;
    const int total = readBackList_->Count;
    if (state_.progressCounter == 1 && total > 1) {
        // The progress display opens with the first answer; the next request waits 100 ms.
        state_.link.SetRunDelay(kReadBackPauseMs);
    }
    emit ReadBackProgress(state_.progressCounter, total);
    if (state_.progressCounter == total) FinishReadBack();
}

// A record of the identify or read-back refused (132: the drive kept answering with an
// error; 2..255: its condition code): the attempt ends with a message naming it.
void DriveSession::ReadFailed(uint16_t id, uint16_t status) {
    state_.link.StopRunQueue();
    EndReadBack();
    Enter(LinkState::Idle);
    const QString text = Text(state_, kReadBackFailed).arg(ParameterForMessage(id)) + u' ' +
                         (status == Failed ? Text(state_, kDriveKeptRefusing)
                                           : Text(state_, kDriveAnsweredCode).arg(status));
    RunDeferred(this, [this, text] { emit ReadBackFailed(text); });
}

void DriveSession::EndReadBack() {
    readBackList_ = nullptr;
    state_.link.SetRunDelay(0);
}

void DriveSession::FinishReadBack() {
    EndReadBack();
    Enter(LinkState::Ready);
    const std::string name = state_.mirror.ModelName();
    const QString model = QString::fromStdString(name);
    // A generator left running (by an earlier session, or before a lost link) shows at once.
    SetGeneratorRunning(IsLqTrFamily(name) && state_.mirror.GetI16(pid::WorkMode) == WorkModeGeneratorOn);
    emit ReadBackDone(model);
    if (IsLqTrFamily(name) && state_.mirror.Bit(pid::StatusWord, StatusBit::OtherFault)) {
        const QString code =
            QString::number(state_.mirror.GetU16(pid::FaultCode), 16).toUpper().rightJustified(2, u'0');
        Tell(QStringLiteral("Error:EC=") + code);
        return;
    }
    emit DriveReady(model);
    if (IsLqTrFamily(name)) StartPoll();
}

// ---------------------------------------------------------------- poll

void DriveSession::StartPoll() { pollTimer_->Start(kPollIntervalMs); }

void DriveSession::StopPoll() { pollTimer_->Stop(); }

bool DriveSession::IsPolling() const { return pollTimer_->IsActive(); }

bool DriveSession::Wants(PollKind kind) const {
    return std::any_of(polls_.begin(), polls_.end(), [kind](const PollRequest& r) { return r.kind == kind; });
}

void DriveSession::Notify(PollKind kind) {
    // By id: a refresh may end its own or another window's registration.
    std::vector<uint64_t> ids;
    for (const PollRequest& r : polls_)
        if (r.kind == kind) ids.push_back(r.id);
    for (uint64_t id : ids) {
        const auto it = std::find_if(polls_.begin(), polls_.end(), [id](const PollRequest& r) { return r.id == id; });
        if (it == polls_.end() || !it->onPolled) continue;
        const std::function<void()> call = it->onPolled;
        call();
    }
}

void DriveSession::RdErrorIntvalTimer() {
    // A cycle that takes longer than the interval (slow line, re-sends) is not piled up:
    // the tick that finds it still running adds nothing.
    if (linkState_ == LinkState::Waking || state_.link.Queue(PollQueue).busy) return;
    state_.link.SendPollList(Wants(PollKind::Monitor) ? state_.lists.PollMonitorList : state_.lists.PollStatusList);
    if (Wants(PollKind::Parameters)) state_.link.AddPollList(state_.lists.PollParaList);
}

void DriveSession::PollStatusDone(uint16_t status) {
    if (status == Answered) {
        requests_.OverlayPending();
        Notify(PollKind::Monitor);
        emit StatusPolled();
    } else if (status == ordalis::NoAnswer) {
        NoAnswer();
    }
}

void DriveSession::PollParaDone(uint16_t status) {
    if (status == Answered) {
        requests_.OverlayPending();
        Notify(PollKind::Parameters);
        emit ParametersPolled();
    } else if (status == ordalis::NoAnswer) {
        NoAnswer();
    }
}

PollRegistration DriveSession::RegisterPoll(PollKind kind, std::function<void()> onPolled) {
    const uint64_t id = ++nextPollId_;
    polls_.push_back({id, kind, std::move(onPolled)});
    return PollRegistration([this, id] {
        polls_.remove_if([id](const PollRequest& r) { return r.id == id; });
    });
}

// ---------------------------------------------------------------- requests

WriteOutcome DriveSession::WriteParameter(uint16_t id, int64_t value, WriteMode mode) {
    const WriteOutcome outcome = requests_.Write(id, value, mode);
    if (outcome == WriteOutcome::Queued) Written(state_.lists.WriteParamList(id));
    return outcome;
}

RequestId DriveSession::WriteRequest(uint16_t id, int64_t value) {
    const RequestId request = requests_.WriteRequest(id, value);
    if (request != 0) Written(state_.lists.WriteParamList(id));
    return request;
}

RequestId DriveSession::Run(DriveCommand command, std::initializer_list<StoredValue> values) {
    const CommandLists& lists = state_.lists;
    const CommandList& list = command == DriveCommand::AutoTune    ? lists.AutoTuneList
                              : command == DriveCommand::MotorRead ? lists.MotorReadList
                                                                   : lists.GeneratorList;
    const RequestId id = requests_.Command(list, std::vector<StoredValue>(values));
    if (id == 0) return 0;
    Written(list);
    // Running or not is known from the drive's answer, not from what was queued.
    if (command == DriveCommand::Generator)
        for (const StoredValue& v : values)
            if (v.id == pid::WorkMode) generatorSwitches_[id] = v.value == WorkModeGeneratorOn;
    return id;
}

void DriveSession::GeneratorSwitchEnded(RequestId id, const RequestResult& result) {
    const auto it = generatorSwitches_.find(id);
    if (it == generatorSwitches_.end()) return;
    const bool running = it->second;
    generatorSwitches_.erase(it);
    // A refusal puts the drive's work mode back (ValueRestored), which tells the state.
    if (result.outcome == Outcome::Done) SetGeneratorRunning(running);
}

void DriveSession::Written(const CommandList& list) {
    if (ChangesStoredSettings(list)) emit SettingsWritten();
}

bool DriveSession::StartWriteBack(const CommandList& list) {
    if (!requests_.WriteBack(list)) return false;
    Enter(LinkState::WritingBack);
    // The windows show the file's values, not what they showed before the load.
    emit MirrorLoaded();
    StopPoll();
    Written(list);
    return true;
}

RequestId DriveSession::SaveEeprom(const CommandList& list) { return requests_.Eeprom(list); }

bool DriveSession::SendRecorder(RecorderList which, int channel) {
    const CommandLists& lists = state_.lists;
    switch (which) {
        case RecorderList::Setup: return requests_.Capture(lists.TraceSetupList, false);
        case RecorderList::TraceTime: return requests_.Capture(lists.TraceTimeList, false);
        case RecorderList::Channel: return requests_.Capture(lists.TraceVariableList(channel), false);
        case RecorderList::Start: return requests_.Capture(lists.TraceStartList, true);
    }
    return false;
}

// Called from a link completion: the message box opens once that has returned.
void DriveSession::WriteRefusedNow(const RequestResult& result) {
    emit WriteRefused(result);
    RunDeferred(this, [this, result] { prompt_.ShowText(RefusedText(Language(), result)); });
}

void DriveSession::SetGeneratorRunning(bool running) {
    if (generatorRunning_ == running) return;
    generatorRunning_ = running;
    emit GeneratorRunningChanged(running);
}

QString RefusedText(uint8_t languageIndex, const RequestResult& result) {
    return WriteRefusedText(languageIndex, result.id, ShownCode(result));
}

}  // namespace ordalis
