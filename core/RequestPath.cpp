#include "core/RequestPath.h"

#include <algorithm>
#include <utility>

#include "core/Deferred.h"
#include "core/ParameterCatalogue.h"
#include "core/Session.h"

namespace ordalis {

namespace {
bool Final(uint16_t status) { return status != Retrying && status != Sent; }

// 132 (error answers to every re-send) becomes code 0; a drive's condition code stays.
uint8_t RefusalCode(uint16_t status) { return status == Failed ? 0 : static_cast<uint8_t>(status); }
}  // namespace

RequestPath::RequestPath(Session& state, QObject* context, Hooks hooks)
    : state_(state), context_(context), hooks_(std::move(hooks)) {}

RequestPath::~RequestPath() = default;

int64_t RequestPath::MirrorValue(uint16_t id) const {
    const ParamInfo* p = FindParameter(id);
    if (!p) return 0;
    switch (p->Type) {
        case ParamType::I16: return state_.mirror.GetI16(id);
        case ParamType::U16: return state_.mirror.GetU16(id);
        case ParamType::I32: return state_.mirror.GetI32(id);
        case ParamType::Text: break;
    }
    return 0;
}

void RequestPath::Store(uint16_t id, int64_t value) {
    const ParamInfo* p = FindParameter(id);
    if (!p) return;
    switch (p->Type) {
        case ParamType::I16: state_.mirror.SetI16(id, static_cast<int16_t>(value)); break;
        case ParamType::U16: state_.mirror.SetU16(id, static_cast<uint16_t>(value)); break;
        case ParamType::I32: state_.mirror.SetI32(id, static_cast<int32_t>(value)); break;
        case ParamType::Text: break;
    }
}

void RequestPath::StoreValues(const std::vector<StoredValue>& values) {
    for (const StoredValue& v : values) Store(v.id, v.value);
}

bool RequestPath::Waiting(JobKind kind, uint16_t id) const {
    return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.kind == kind && j.id == id; });
}

NotTaken RequestPath::WhyNotTaken() const {
    return hooks_.ready() ? NotTaken::WritingBack : NotTaken::NotReady;
}

// ---------------------------------------------------------------- Lev2Queue requests

WriteOutcome RequestPath::Write(uint16_t id, int64_t value, WriteMode mode) {
    // Whoever asks, the catalogue decides what may be written: a window's own check only
    // chooses its message.
    const ParamInfo* p = FindParameter(id);
    const CatalogueEntry* entry = FindCatalogueEntry(id);
    if (!p || p->Type == ParamType::Text || !entry || entry->access == ParamAccess::ReadOnly)
        return WriteOutcome::Unknown;
    if (mode == WriteMode::IfChanged && MirrorValue(id) == value) return WriteOutcome::Unchanged;
    if (!InRange(*entry, value)) return WriteOutcome::OutOfRange;
    // A write that cannot go out is not stored either: the mirror keeps matching the drive.
    if (!hooks_.ready()) return WriteOutcome::NotSent;
    const int64_t prior = MirrorValue(id);
    Store(id, value);
    // A window's write during a write-back is newer than the file: the file's record of
    // the parameter, when it has not gone out yet, sends it too.
    for (size_t i = 0; i < writeBackRecords_.size(); ++i) {
        CommandRecord& r = writeBackRecords_[i];
        if (r.ParamId != id || !r.Data) continue;
        const auto v = static_cast<uint64_t>(value);
        for (uint8_t b = 0; b < r.DataLen; ++b) r.Data[b] = static_cast<uint8_t>(v >> (8 * b));
    }
    const auto waiting =
        std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.kind == JobKind::Write && j.id == id; });
    if (waiting != jobs_.end()) {
        waiting->value = value;  // keeps its place: sent once, with the latest value
    } else {
        Job job{JobKind::Write};
        job.id = id;
        job.value = value;
        job.prior = prior;
        jobs_.push_back(std::move(job));
    }
    Pump();
    return WriteOutcome::Queued;
}

void RequestPath::ReadBack(uint16_t id) {
    if (!FindParameter(id) || Waiting(JobKind::Read, id)) return;
    Job job{JobKind::Read};
    job.id = id;
    jobs_.push_back(std::move(job));
    Pump();
}

RequestId RequestPath::Take(Job job) {
    if (!hooks_.ready()) return 0;
    job.request = ++nextRequest_;
    const RequestId id = job.request;
    jobs_.push_back(std::move(job));
    Pump();
    return id;
}

RequestId RequestPath::Read(uint16_t id) {
    if (!FindParameter(id)) return 0;
    Job job{JobKind::Read};
    job.id = id;
    return Take(std::move(job));
}

RequestId RequestPath::WriteRequest(uint16_t id, int64_t value) {
    const ParamInfo* p = FindParameter(id);
    const CatalogueEntry* entry = FindCatalogueEntry(id);
    if (!p || p->Type == ParamType::Text || !entry || entry->access == ParamAccess::ReadOnly) return 0;
    // A value for a parameter the connected model lacks (a file of another model) is no request.
    if (!ModelHas(*entry, state_.mirror.ModelName())) return 0;
    if (!InRange(*entry, value) || !hooks_.ready()) return 0;
    // A write of the parameter still waiting would go out after this one with an older
    // value: this request takes its place and its value.
    const auto waiting = std::find_if(jobs_.begin(), jobs_.end(),
                                      [&](const Job& j) { return j.kind == JobKind::Write && j.id == id && !j.request; });
    Job job{JobKind::Write};
    job.id = id;
    job.value = value;
    job.prior = waiting != jobs_.end() ? waiting->prior : MirrorValue(id);
    job.callerReports = true;
    if (waiting != jobs_.end()) jobs_.erase(waiting);
    Store(id, value);
    return Take(std::move(job));
}

RequestId RequestPath::Command(const CommandList& list, std::vector<StoredValue> values) {
    if (list.Count <= 0 || !hooks_.ready()) return 0;
    Job job{JobKind::Command};
    for (const StoredValue& v : values) job.priors.push_back({v.id, MirrorValue(v.id)});
    StoreValues(values);
    job.list = list;
    job.stored = std::move(values);
    return Take(std::move(job));
}

RequestId RequestPath::Eeprom(const CommandList& list) {
    if (list.Count <= 0) return 0;
    Job job{JobKind::Command};
    job.list = list;
    job.afterWriteBack = true;
    return Take(std::move(job));
}

void RequestPath::StoreWriteBackValues() {
    for (size_t i = 0; i < writeBackRecords_.size(); ++i)
        if (writeBackMirror_[i] && writeBackRecords_[i].Data)
            std::copy_n(writeBackRecords_[i].Data, writeBackRecords_[i].DataLen, writeBackMirror_[i]);
}

void RequestPath::OverlayPending() {
    StoreWriteBackValues();
    if (inFlight_) {
        if (inFlight_->kind == JobKind::Write) Store(inFlight_->id, inFlight_->value);
        StoreValues(inFlight_->stored);
    }
    for (const Job& j : jobs_) {
        if (j.kind == JobKind::Write) Store(j.id, j.value);
        StoreValues(j.stored);
    }
}

void RequestPath::PumpLater() {
    std::weak_ptr<char> alive = alive_;
    RunDeferred(context_, [this, alive] {
        if (!alive.expired()) Pump();
    });
}

// An EEPROM save stores what the drive holds: it waits until a write-back has ended.
bool RequestPath::HeldBack(const Job& job) const { return job.afterWriteBack && WritingBack(); }

// One list of ours on the Lev2Queue at a time; the next goes when it has completed.
void RequestPath::Pump() {
    if (inFlight_ || jobs_.empty() || !hooks_.ready()) return;
    // Nobody else loads the Lev2Queue: busy here means our last list is still ending
    // (its completion pumps again).
    if (state_.link.Queue(Lev2Queue).busy || HeldBack(jobs_.front())) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    const uint64_t serial = ++serial_;
    std::weak_ptr<char> alive = alive_;
    auto done = [this, alive, serial](int index) {
        return [this, alive, serial, index](uint16_t status, const uint8_t*, uint8_t) {
            if (!alive.expired()) Lev2Completed(serial, index, status);
        };
    };
    records_.clear();
    if (job.kind == JobKind::Write) {
        const ParamInfo* p = FindParameter(job.id);
        const auto v = static_cast<uint32_t>(job.value);
        for (int i = 0; i < 4; ++i) data_[i] = static_cast<uint8_t>(v >> (8 * i));
        records_.push_back({CmdWrite, job.id, p->Width, data_, p->Width, done(0)});
    } else if (job.kind == JobKind::Read) {
        const ParamInfo* p = FindParameter(job.id);
        const FieldRef f = state_.mirror.Field(job.id);
        CommandRecord read{CmdRead, job.id, p->ReadLen, f.Data, f.Capacity, done(0)};
        read.TextTarget = p->Type == ParamType::Text;
        records_.push_back(read);
    } else {
        // A poll answer may have put the drive's older values over what this command writes.
        StoreValues(job.stored);
        for (int i = 0; i < job.list.Count; ++i) {
            CommandRecord r = job.list.Records[i];
            r.Callback = done(i);
            records_.push_back(std::move(r));
        }
    }
    inFlightCount_ = static_cast<int>(records_.size());
    inFlightRefusal_.reset();
    inFlight_ = std::move(job);
    state_.link.SendLev2List(records_.data(), inFlightCount_);
}

void RequestPath::Lev2Completed(uint64_t serial, int index, uint16_t status) {
    if (!inFlight_ || serial != serial_ || !Final(status)) return;
    if (status == NoAnswer) {
        const Job job = std::move(*inFlight_);
        inFlight_.reset();
        Ended(job, {Outcome::NoAnswer, 0, 0});
        if (hooks_.noAnswer) hooks_.noAnswer();
        return;
    }
    if (status != Answered && !inFlightRefusal_) {
        const uint16_t id = inFlight_->kind == JobKind::Command ? inFlight_->list.Records[index].ParamId : inFlight_->id;
        inFlightRefusal_ = RequestResult{Outcome::Refused, RefusalCode(status), id};
    }
    if (index + 1 < inFlightCount_) return;  // more records of the list to come
    const Job job = std::move(*inFlight_);
    inFlight_.reset();
    Ended(job, inFlightRefusal_.value_or(RequestResult{}));
    // The Lev2Queue is still busy until this completion has returned.
    PumpLater();
}

void RequestPath::Ended(const Job& job, const RequestResult& result) {
    switch (job.kind) {
        case JobKind::Write: WriteDone(job, result); break;
        case JobKind::Read: ReadDone(job, result); break;
        case JobKind::Command: CommandDone(job, result); break;
    }
    if (job.request && hooks_.done) hooks_.done(job.request, result);
}

void RequestPath::WriteDone(const Job& job, const RequestResult& result) {
    if (result.outcome == Outcome::NoAnswer || result.outcome == Outcome::Dropped || job.superseded) return;
    const auto next = std::find_if(jobs_.begin(), jobs_.end(),
                                   [&](const Job& j) { return j.kind == JobKind::Write && j.id == job.id; });
    if (result.outcome == Outcome::Done) {
        // The drive holds it now, whatever a poll read before the write put in the mirror.
        if (next == jobs_.end()) Store(job.id, job.value);
        else next->prior = job.value;
        // And it is what a refused record of a running write-back puts back.
        for (StoredValue& p : writeBackPriors_)
            if (p.id == job.id) p.value = job.value;
        return;
    }
    if (next != jobs_.end()) {
        next->prior = job.prior;  // a newer value is on its way and decides
    } else {
        Store(job.id, job.prior);
        if (hooks_.restored) hooks_.restored(job.id);
        if (!Waiting(JobKind::Read, job.id)) {
            Job read{JobKind::Read};
            read.id = job.id;
            jobs_.push_back(std::move(read));
        }
    }
    if (hooks_.writeRefused && !job.callerReports) hooks_.writeRefused(result);
}

void RequestPath::CommandDone(const Job& job, const RequestResult& result) {
    if (result.outcome != Outcome::Refused || job.priors.empty()) return;
    for (const StoredValue& p : job.priors) {
        const bool newer = std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) {
            return (j.kind == JobKind::Write && j.id == p.id) ||
                   std::any_of(j.stored.begin(), j.stored.end(), [&](const StoredValue& v) { return v.id == p.id; });
        });
        if (newer) continue;  // a newer value is on its way and decides
        Store(p.id, p.value);
        if (hooks_.restored) hooks_.restored(p.id);
        ReadBack(p.id);
    }
    if (hooks_.writeRefused) hooks_.writeRefused(result);
}

void RequestPath::ReadDone(const Job& job, const RequestResult& result) {
    if (result.outcome != Outcome::Done) return;  // the mirror keeps the last value known
    const auto next = std::find_if(jobs_.begin(), jobs_.end(),
                                   [&](const Job& j) { return j.kind == JobKind::Write && j.id == job.id; });
    if (next != jobs_.end()) {
        next->prior = MirrorValue(job.id);
        Store(job.id, next->value);
        return;
    }
    if (hooks_.restored) hooks_.restored(job.id);
}

// ---------------------------------------------------------------- RunQueue jobs

bool RequestPath::WriteBack(const CommandList& list) {
    if (!hooks_.ready() || WritingBack() || list.Count <= 0) return false;
    writeBackRecords_.assign(list.Records, list.Records + list.Count);
    writeBackMirror_.clear();
    size_t size = 0;
    for (const CommandRecord& r : writeBackRecords_) size += r.DataLen;
    writeBackData_.assign(size, 0);
    size_t at = 0;
    for (CommandRecord& r : writeBackRecords_) {
        writeBackMirror_.push_back(r.Data);
        if (r.Data) std::copy_n(r.Data, r.DataLen, writeBackData_.begin() + static_cast<long>(at));
        r.Data = writeBackData_.data() + at;
        at += r.DataLen;
    }
    writeBackWaiting_ = true;
    writeBackRefused_.clear();
    writeBackPriors_ = std::exchange(notedPriors_, {});
    const auto inFile = [&list](uint16_t id) {
        return std::any_of(list.Records, list.Records + list.Count, [id](const CommandRecord& r) { return r.ParamId == id; });
    };
    // Writes still waiting of the file's parameters give way to it; one somebody waits for
    // ends as dropped, so its caller is not left waiting.
    std::vector<RequestId> givenWay;
    for (const Job& j : jobs_)
        if (j.kind == JobKind::Write && inFile(j.id) && j.request) givenWay.push_back(j.request);
    jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                               [&](const Job& j) { return j.kind == JobKind::Write && inFile(j.id); }),
                jobs_.end());
    for (RequestId id : givenWay)
        if (hooks_.done) hooks_.done(id, {Outcome::Dropped, 0, 0});
    if (inFlight_ && inFlight_->kind == JobKind::Write && inFile(inFlight_->id)) inFlight_->superseded = true;
    // A running capture ends at its next answer; a recorder set-up list is let finish.
    if (runOwner_ == RunOwner::None) StartWaitingWriteBack();
    return true;
}

void RequestPath::NoteWriteBackPriors(const CommandList& list) {
    notedPriors_.clear();
    for (int i = 0; i < list.Count; ++i) {
        const uint16_t id = list.Records[i].ParamId;
        notedPriors_.push_back({id, MirrorValue(id)});
    }
}

// As after a refused write: the drive kept its value. The mirror takes the last one known
// again and the read brings the drive's; restored tells the windows each time. The
// write-back itself reports the refusal.
void RequestPath::PutBackRefused() {
    const std::vector<StoredValue> priors = std::exchange(writeBackPriors_, {});
    for (uint16_t id : std::exchange(writeBackRefused_, {})) {
        const bool sending = inFlight_ && inFlight_->kind == JobKind::Write && inFlight_->id == id;
        if (sending || Waiting(JobKind::Write, id)) continue;  // a window's newer value decides
        const auto prior = std::find_if(priors.begin(), priors.end(), [id](const StoredValue& p) { return p.id == id; });
        if (prior != priors.end()) Store(id, prior->value);
        if (hooks_.restored) hooks_.restored(id);
        ReadBack(id);
    }
}

void RequestPath::StartWaitingWriteBack() {
    if (!writeBackWaiting_ || runOwner_ != RunOwner::None) return;
    writeBackWaiting_ = false;
    runOwner_ = RunOwner::WriteBack;
    SendRun({writeBackRecords_.data(), static_cast<int>(writeBackRecords_.size())});
}

bool RequestPath::Capture(const CommandList& list, bool start) {
    if (!hooks_.ready() || WritingBack() || list.Count <= 0) return false;
    const bool restart = start && capturing_;
    if (!restart && runOwner_ == RunOwner::Capture &&
        (state_.link.Queue(RunQueue).busy || !captureWaiting_.empty())) {
        captureWaiting_.push_back({list, start});
        return true;
    }
    SendCapture(list, start);
    return true;
}

void RequestPath::SendCapture(const CommandList& list, bool start) {
    runOwner_ = RunOwner::Capture;
    if (start) capturing_ = true;
    SendRun(list);
}

void RequestPath::EndCapture() {
    // A start list still waiting behind a set-up list goes nowhere.
    captureWaiting_.erase(std::remove_if(captureWaiting_.begin(), captureWaiting_.end(),
                                         [](const WaitingList& w) { return w.start; }),
                          captureWaiting_.end());
    if (runOwner_ != RunOwner::Capture) return;
    if (capturing_) {
        // A refused or unanswered record must not let the list start over, and a closed
        // window's capture must not hold the RunQueue.
        capturing_ = false;
        state_.link.StopRunQueue();
        state_.link.SetRunDelay(0);
    }
    RunMayHaveEnded();
}

void RequestPath::SendRun(const CommandList& list) {
    const uint64_t serial = ++runSerial_;
    std::weak_ptr<char> alive = alive_;
    runRecords_.assign(list.Records, list.Records + list.Count);
    for (CommandRecord& r : runRecords_) {
        r.Callback = [this, alive, serial, id = r.ParamId, own = r.Callback](uint16_t status, const uint8_t* data,
                                                                              uint8_t n) {
            if (alive.expired()) {
                if (own) own(status, data, n);
                return;
            }
            RunCompleted(serial, id, status, own, data, n);
        };
    }
    state_.link.SendRunList(runRecords_.data(), static_cast<int>(runRecords_.size()));
}

void RequestPath::RunCompleted(uint64_t serial, uint16_t id, uint16_t status, const CompletionCallback& own,
                               const uint8_t* data, uint8_t n) {
    const bool current = serial == runSerial_;
    if (current && runOwner_ == RunOwner::WriteBack && Final(status) && status != NoAnswer) {
        // The last pass over a record decides (a list the link writes again from the top).
        if (status == Answered) writeBackRefused_.erase(id);
        else writeBackRefused_.insert(id);
    }
    if (current && writeBackWaiting_ && capturing_ && Final(status) && status != NoAnswer) {
        // A file load takes the line at the capture's next answer: the capture ends here,
        // nothing more of its list goes out, and the write-back starts.
        capturing_ = false;
        runOwner_ = RunOwner::None;
        ++runSerial_;
        state_.link.StopRunQueue();
        state_.link.SetRunDelay(0);
        if (captureCut_) captureCut_(CaptureCut::FileLoad);
        std::weak_ptr<char> alive = alive_;
        RunDeferred(context_, [this, alive] {
            if (!alive.expired()) StartWaitingWriteBack();
        });
        return;
    }
    if (own) own(status, data, n);
    if (!current || !Final(status)) return;
    if (status == NoAnswer) {
        if (hooks_.noAnswer) hooks_.noAnswer();
        return;
    }
    // The owner may have loaded its next list or ended it meanwhile (a new serial then).
    if (serial == runSerial_) RunMayHaveEnded();
}

// The RunQueue is free once the list's last completion has returned and nothing of it
// is left: looked at from the event loop.
void RequestPath::RunMayHaveEnded() {
    std::weak_ptr<char> alive = alive_;
    const uint64_t serial = runSerial_;
    RunDeferred(context_, [this, alive, serial] {
        if (alive.expired() || serial != runSerial_ || runOwner_ == RunOwner::None) return;
        if (state_.link.Queue(RunQueue).busy || state_.link.RunDelayPending()) return;
        RunEnded();
    });
}

void RequestPath::RunEnded() {
    const RunOwner owner = runOwner_;
    runOwner_ = RunOwner::None;
    capturing_ = false;
    if (owner == RunOwner::WriteBack) {
        StoreWriteBackValues();
        writeBackRecords_.clear();
        if (hooks_.writeBackEnded) hooks_.writeBackEnded();
        PutBackRefused();
    }
    StartWaitingWriteBack();
    if (runOwner_ == RunOwner::None && !captureWaiting_.empty()) {
        const WaitingList next = captureWaiting_.front();
        captureWaiting_.pop_front();
        SendCapture(next.list, next.start);
    }
    Pump();  // an EEPROM save held for the write-back
}

void RequestPath::Drop() {
    std::deque<Job> jobs;
    jobs.swap(jobs_);
    std::optional<Job> inFlight;
    inFlight.swap(inFlight_);
    ++serial_;  // a late completion of the forgotten record is ignored
    if (inFlight && inFlight->request && hooks_.done) hooks_.done(inFlight->request, {Outcome::Dropped, 0, 0});
    for (const Job& j : jobs)
        if (j.request && hooks_.done) hooks_.done(j.request, {Outcome::Dropped, 0, 0});
    const bool capturing = capturing_;
    capturing_ = false;
    captureWaiting_.clear();
    writeBackWaiting_ = false;
    writeBackRecords_.clear();
    writeBackRefused_.clear();
    writeBackPriors_.clear();
    runOwner_ = RunOwner::None;
    ++runSerial_;
    if (capturing && captureCut_) captureCut_(CaptureCut::Dropped);
}

}  // namespace ordalis
