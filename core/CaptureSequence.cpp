/*
 * Runs a capture as a state machine driven by the six trace completion procedures bound in the
 * constructor. Start sends the start list and enters Recording. The status checks then pace the
 * recorder with run delays and offsets until it reports complete. PrepareTransfer takes a snapshot
 * of the channel set and enters Transferring, SamplesDataDone fills per-channel byte buffers until
 * N sets are in, and BuildPicture decodes them. The drive's TraceBlock is shared state: set-up
 * calls write fields into it before a list goes out, and the procedures read the recorder's values
 * back from it. End is the only place phase_ returns to Idle.
 */
#include "core/CaptureSequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CaptureAccess.h"
#include "model/CommandLists.h"
#include "model/ModelFamily.h"

namespace ordalis {

Sampling ComputeSampling(uint32_t traceTimeUs, uint16_t maxSamples, uint32_t resolutionNs, Sampling current) {
    Sampling s = current;
    // A zero capacity or resolution would divide by zero below, so only SampPeriod is set and N
    // stays as it was in current (0 on first use, which makes Start refuse).
    if (maxSamples == 0 || resolutionNs == 0) {
        s.SampPeriod = 1;
        return s;
    }
    // The trace time in µs per sample, divided by the resolution in ns and multiplied by 1000.
    // Example: 5,000,000 µs, capacity 1000, resolution 62500 ns gives 5000 / 62500 × 1000 = 80,
    // and then an interval of 5,000,000 ns and N = 1000. With 25000 µs the result is ceil(0.4) =
    // 1, interval 62500 ns, N = 400.
    const double period = std::ceil(double(traceTimeUs) / maxSamples / resolutionNs * 1000.0);
    s.SampPeriod = static_cast<uint16_t>(std::clamp(period, 1.0, 65535.0));
    s.SampleIntervalNs = uint64_t{s.SampPeriod} * resolutionNs;
    const uint64_t n = uint64_t{traceTimeUs} * 1000 / s.SampleIntervalNs;
    s.SampleCount = static_cast<uint16_t>(std::clamp<uint64_t>(n, 1, maxSamples));
    return s;
}

uint16_t RecorderWaitMs(uint16_t maxSamples, uint16_t avidSamples, uint32_t resolutionNs, uint16_t sampPeriod) {
    // More recorded than the capacity (a drive's quirk) means nothing is left to wait for.
    const int64_t left = std::max<int64_t>(int64_t{maxSamples} - avidSamples, 0);
    // Converts the remaining samples to ms. Example: capacity 1000, 200 recorded, 62500 ns, period
    // 80 gives 800 × 62500 × 80 / 1e6 = 4000 ms, so the wait is 3800 ms.
    const uint16_t d = static_cast<uint16_t>(left * resolutionNs * sampPeriod / 1000000);
    return d > 200 ? static_cast<uint16_t>(d - 200) : 0;
}

std::chrono::milliseconds CaptureDeadline(const Sampling& s, uint16_t maxSamples, uint32_t resolutionNs,
                                          uint16_t setSize, int32_t baud) {
    // A sample request (sync, mark, key, address, length, command, id, request word, CRC)
    // and the framing of its answer (mark, key, address, length, status, CRC and a sync).
    constexpr double kRequestBytes = 15, kAnswerFraming = 7;
    constexpr double kStartWaitMs = 100 + 50, kTurnaroundMs = 50, kSlackMs = 5000;
    // Falls back to period × resolution when the interval was never computed.
    const uint64_t intervalNs = s.SampleIntervalNs != 0 ? s.SampleIntervalNs : uint64_t{s.SampPeriod} * resolutionNs;
    // Counts the whole capacity and not N, because the recorder fills its capacity before it
    // reports complete.
    const double recordingMs = double(maxSamples) * double(intervalNs) / 1e6;
    // The number of sets that fit one answer's sample area, at least one. The answers are that
    // division of N, rounded up.
    const uint32_t setsPerAnswer = setSize != 0 ? std::max(1, SamplesAreaSize / setSize) : 1;
    const uint32_t answers = (uint32_t{s.SampleCount} + setsPerAnswer - 1) / setsPerAnswer;
    // Ten bit times per byte at the line rate; 9600 is used when no positive rate is given.
    const double msPerByte = baud > 0 ? 10.0 * 1000.0 / baud : 10.0 * 1000.0 / 9600;
    const double transferMs = answers * ((kRequestBytes + kAnswerFraming) * msPerByte + kTurnaroundMs) +
                              double(s.SampleCount) * setSize * msPerByte;
    const double expected = kStartWaitMs + recordingMs + transferMs;
    return std::chrono::milliseconds(static_cast<int64_t>(std::ceil(2 * expected + kSlackMs)));
}

// trace_ refers to the drive's own TraceBlock, so writes here are what the recorder lists send.
CaptureSequence::CaptureSequence(CaptureAccess& drive) : drive_(drive), trace_(drive.Trace()) {
    // The request path ends a running capture when a file load or a new connection needs
    // the line.
    drive_.OnCut([this](CaptureCut cut) {
        if (phase_ != CapturePhase::Idle) End(cut == CaptureCut::FileLoad ? CaptureEnd::FileLoad : CaptureEnd::Dropped);
    });
    ScopeSlots& s = drive.Slots();
    // The six bindings stay in bindings_ for as long as the sequence lives, so each slot's answers
    // reach this object.
    bindings_[0] = s.MaxSamplesDone.Bind([this](uint16_t st, const uint8_t*, uint8_t) { MaxSamplesDone(st); });
    bindings_[1] = s.TraceStartDone.Bind([this](uint16_t st, const uint8_t*, uint8_t) { TraceStartDone(st); });
    bindings_[2] = s.TraceStatusCheck1.Bind([this](uint16_t st, const uint8_t*, uint8_t) { TraceStatusCheck1(st); });
    bindings_[3] = s.AvidSamplesDone.Bind([this](uint16_t st, const uint8_t*, uint8_t) { AvidSamplesDone(st); });
    bindings_[4] = s.TraceStatusCheck2.Bind([this](uint16_t st, const uint8_t*, uint8_t) { TraceStatusCheck2(st); });
    bindings_[5] = s.SamplesDataDone.Bind(
        [this](uint16_t st, const uint8_t* data, uint8_t n) { SamplesDataDone(st, data, n); });
}

// ---------------------------------------------------------------- set-up

CaptureSequence::~CaptureSequence() {
    // A capture whose window is gone must not hold the RunQueue.
    drive_.OnCut(nullptr);
    // The cut listener is removed before anything else, because it captures this. A running
    // capture releases the request path without calling OnEnded.
    if (phase_ != CapturePhase::Idle) drive_.EndCapture();
}

bool CaptureSequence::Send(RecorderList list, int channel) {
    if (drive_.SendRecorder(list, channel)) return true;
    // Kept so that WhyNotSent can report why the last list was not taken.
    notTaken_ = drive_.WhyNotTaken();
    return false;
}

bool CaptureSequence::SendSetup() {
    EndIfRunning();
    return Send(RecorderList::Setup);
}

bool CaptureSequence::SendChannel(int channel, int16_t code) {
    if (channel < 0 || channel >= TraceChannels) return false;
    EndIfRunning();
    // The code goes into the shared block before Send, so the Channel list carries the new value.
    trace_.TraceVariable[channel] = code;
    return Send(RecorderList::Channel, channel);
}

bool CaptureSequence::SendTraceTime(uint32_t traceTimeUs) {
    EndIfRunning();
    traceTimeUs_ = traceTimeUs;
    sampling_ = ComputeSampling(traceTimeUs_, trace_.MaxSamples, trace_.SampleResolution, sampling_);
    trace_.SampPeriod = sampling_.SampPeriod;
    // Puts a tenth of the samples before the trigger: N = 400 gives -40.
    trace_.TrigDelay = static_cast<int16_t>(-(sampling_.SampleCount / 10));
    return Send(RecorderList::TraceTime);
}

void CaptureSequence::UpdateVelocityFactors() {
    info_.ResetVelocityFactors();
    info_.UpdateVelocityFactors(drive_.Mirror().GetI32(pid::EncoderLines));
}

// ---------------------------------------------------------------- capture

StartResult CaptureSequence::Start() {
    // The factors are the drive's connected now: one read back with a fault is never
    // reported ready, and must not capture with an earlier HV120's.
    if (IsHv120(drive_.Mirror().ModelName()))
        UpdateVelocityFactors();
    else
        ResetVelocityFactors();
    // With every channel off, a set would be 0 bytes and every sample answer would fail the length
    // check, so nothing is sent.
    if (std::all_of(std::begin(trace_.TraceVariable), std::end(trace_.TraceVariable), [](int16_t c) { return c == 0; }))
        return StartResult::NoChannel;
    if (sampling_.SampleCount == 0) return StartResult::NoSampling;
    // Set before sending so the status checks start from a known value.
    trace_.TraceStatus = TraceStatusStart;
    if (!Send(RecorderList::Start)) return StartResult::NotSent;
    phase_ = CapturePhase::Recording;
    started_ = Clock::now();
    received_ = 0;
    Progress();
    return StartResult::Started;
}

uint16_t CaptureSequence::ChannelSetSize() const {
    uint16_t size = 0;
    // Sums the sizes only of enabled channels. Example: channels of 2 and 4 bytes give a 6-byte
    // set.
    for (int16_t code : trace_.TraceVariable) size = static_cast<uint16_t>(size + (code != 0 ? info_[code].Size : 0));
    return size;
}

std::chrono::milliseconds CaptureSequence::Deadline(int32_t baud) const {
    return CaptureDeadline(sampling_, trace_.MaxSamples, trace_.SampleResolution, ChannelSetSize(), baud);
}

double CaptureSequence::ElapsedMs() const {
    if (phase_ == CapturePhase::Idle) return 0;
    return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
}

// The request path reports a 131 as the lost link; the capture only ends.
bool CaptureSequence::Proceed(uint16_t status) {
    // Ends the capture only while running, and returns false for every status but Answered, so the
    // caller does nothing further.
    if (status == NoAnswer) {
        if (phase_ != CapturePhase::Idle) End(CaptureEnd::NoAnswer);
        return false;
    }
    return status == Answered;
}

bool CaptureSequence::RefusedRepeatedly() const { return refused_ == Failed; }

bool CaptureSequence::EndOnRefusal(uint16_t status) {
    // Failed, or any status from 2 to 255 except Retrying and NoAnswer, counts as a refusal.
    // NoAnswer is left to Proceed.
    const bool refusal = status == Failed || (status >= 2 && status <= 255 && status != Retrying && status != NoAnswer);
    // A refusal while idle is not recorded, so RefusedStatus keeps the status of the last capture
    // that ended this way.
    if (!refusal || phase_ == CapturePhase::Idle) return false;
    refused_ = status;
    End(CaptureEnd::Refused);
    return true;
}

void CaptureSequence::MaxSamplesDone(uint16_t status) {
    if (!Proceed(status)) return;
    // Runs even while idle: the set-up list reports a new capacity, and the trace time chosen by
    // SelectTraceTime or SendTraceTime is sampled again against it.
    sampling_ = ComputeSampling(traceTimeUs_, trace_.MaxSamples, trace_.SampleResolution, sampling_);
    trace_.SampPeriod = sampling_.SampPeriod;
}

void CaptureSequence::TraceStartDone(uint16_t status) {
    if (!Proceed(status)) return;
    // Proceed runs before the phase check, so a NoAnswer still reaches End, which skips an idle
    // capture.
    if (phase_ == CapturePhase::Idle) return;  // a late answer after the end
    drive_.SetRunDelay(100);
}

void CaptureSequence::TraceStatusCheck1(uint16_t status) {
    if (!Proceed(status)) return;
    if (phase_ == CapturePhase::Idle) return;  // a late answer after the end
    if (trace_.TraceStatus == TraceStatusRecording) {
        drive_.SetRunDelay(50);
    } else if (trace_.TraceStatus == TraceStatusComplete) {
        // Offset 3 with PrepareTransfer is used only when the recorder is already complete; other
        // statuses wait 50 ms, and a status neither recording nor complete also takes offset 0.
        drive_.SetRunNext(3);  // the recording is already complete: no wait
        PrepareTransfer();
    } else {
        drive_.SetRunNext(0);
        drive_.SetRunDelay(50);
    }
}

void CaptureSequence::AvidSamplesDone(uint16_t status) {
    if (!Proceed(status)) return;
    if (phase_ == CapturePhase::Idle) return;  // a late answer after the end
    const uint16_t wait = RecorderWaitMs(trace_.MaxSamples, trace_.AvidSamples, trace_.SampleResolution, trace_.SampPeriod);
    // A zero wait leaves the run delay unchanged.
    if (wait > 0) drive_.SetRunDelay(wait);
}

void CaptureSequence::TraceStatusCheck2(uint16_t status) {
    // Unlike the first status check, a refusal here ends the capture before Proceed looks at the
    // status.
    if (EndOnRefusal(status) || !Proceed(status)) return;
    if (phase_ == CapturePhase::Idle) return;  // a late answer after the end
    if (trace_.TraceStatus == TraceStatusComplete) {
        PrepareTransfer();
    } else {
        drive_.SetRunNext(0);
        drive_.SetRunDelay(50);
    }
}

void CaptureSequence::PrepareTransfer() {
    // Takes a snapshot of N, the trace time and the interval, so a SendTraceTime during the
    // transfer cannot change the picture being fetched.
    count_ = sampling_.SampleCount;
    transferTimeUs_ = traceTimeUs_;
    transferIntervalNs_ = sampling_.SampleIntervalNs;
    received_ = 0;
    // The upper 16 bits hold N and the lower 16 bits the sets received so far: N = 400 gives 400
    // << 16 with 0 received.
    trace_.SamplesData = uint32_t{count_} << 16;
    setSize_ = 0;
    for (int k = 0; k < TraceChannels; ++k) {
        codes_[k] = trace_.TraceVariable[k];
        const uint16_t size = codes_[k] != 0 ? info_[codes_[k]].Size : 0;
        setSize_ = static_cast<uint16_t>(setSize_ + size);
        // Each buffer holds N samples of its channel's size and starts as zeros, so samples never
        // filled decode as 0.
        buffers_[k].assign(size_t{count_} * size, 0);
        fill_[k] = 0;
    }
    phase_ = CapturePhase::Transferring;
    transferStarted_ = Clock::now();
    Progress();
}

void CaptureSequence::SamplesDataDone(uint16_t status, const uint8_t* data, uint8_t length) {
    if (EndOnRefusal(status) || !Proceed(status)) return;
    if (phase_ == CapturePhase::Recording) {
        // A sample answer while still recording means the list and the phase disagree.
        End(CaptureEnd::OutOfStep);
        return;
    }
    if (phase_ != CapturePhase::Transferring) return;  // the capture ended meanwhile
    lastLength_ = length;
    // The length must be a positive whole number of sets: with a 6-byte set, 60 bytes are 10 sets
    // and 62 bytes end the capture.
    if (length == 0 || setSize_ == 0 || length % setSize_ != 0 || !data) {
        End(CaptureEnd::BadAnswer);
        return;
    }
    const int sets = length / setSize_;
    const uint8_t* p = data;
    // Within a set the channels follow ascending channel order, each one taking its own size in
    // bytes from p.
    for (int s = 0; s < sets; ++s) {
        for (int k = 0; k < TraceChannels; ++k) {
            if (codes_[k] == 0) continue;
            const size_t size = info_[codes_[k]].Size;
            std::vector<uint8_t>& buf = buffers_[k];
            if (size == 0 || buf.size() < size) {
                p += size;
                continue;
            }
            std::memcpy(buf.data() + fill_[k], p, size);
            p += size;
            // Surplus sets overwrite the last sample instead of running past the end.
            if (fill_[k] + 2 * size <= buf.size()) fill_[k] += size;
        }
    }
    // Saturates at 0xFFFF, so a long run of answers cannot wrap around below count_.
    received_ = static_cast<uint16_t>(std::min<int>(received_ + sets, 0xFFFF));
    if (received_ < count_) {
        // Writes the new received count into the lower half, so the next request resumes after the
        // sets already in.
        trace_.SamplesData = (uint32_t{count_} << 16) + received_;
        drive_.SetRunNext(0);
        Progress();
        return;
    }
    BuildPicture();
    // A pending stop takes precedence, so a continuous capture with Stop requested ends as
    // Stopped.
    if (single_ || stopRequested_) {
        const CaptureEnd why = stopRequested_ ? CaptureEnd::Stopped : CaptureEnd::Single;
        stopRequested_ = false;
        End(why);
        return;
    }
    // Continuous: the RunQueue loads the list right after this answer.
    trace_.TraceStatus = TraceStatusStart;
    if (!Send(RecorderList::Start)) {
        // A continuous capture whose new start list is not taken ends as NoAnswer.
        End(CaptureEnd::NoAnswer);
        return;
    }
    phase_ = CapturePhase::Recording;
    started_ = Clock::now();
    received_ = 0;
    Progress();
}

void CaptureSequence::BuildPicture() {
    CaptureResult r;
    r.TraceTimeUs = transferTimeUs_;
    r.SampleIntervalNs = transferIntervalNs_;
    r.SampleCount = count_;
    r.TransferMs = std::chrono::duration<double, std::milli>(Clock::now() - transferStarted_).count();
    r.Times.resize(count_);
    // Sample i was recorded i periods after the first: its time is the recorder's, not a
    // share of the trace time (N periods need not fill the trace time exactly).
    for (size_t i = 0; i < count_; ++i) r.Times[i] = double(i) * double(transferIntervalNs_) / 1e9;
    for (int k = 0; k < TraceChannels; ++k) {
        r.Codes[k] = codes_[k];
        if (codes_[k] == 0) continue;
        const TraceInfo& ti = info_[codes_[k]];
        r.Factors[k] = ti.Factor;
        std::vector<double>& v = r.Values[k];
        v.resize(count_);
        for (size_t i = 0; i < count_; ++i)
            v[i] = (i + 1) * ti.Size <= buffers_[k].size() ? ti.Factor * ReadTraceSample(buffers_[k].data() + i * ti.Size, ti.Kind)
                                                           : 0.0;
    }
    last_ = std::move(r);
    // The listener receives last_, which Last() also returns afterwards.
    if (OnPicture) OnPicture(last_);
}

void CaptureSequence::End(CaptureEnd why) {
    // The phase becomes Idle before OnEnded, so a listener that calls Start or a Send sees no
    // running capture.
    phase_ = CapturePhase::Idle;
    stopRequested_ = false;
    // Nothing more of the start list goes out: not after a refusal (the list would start
    // over), not after a stop, a picture or a cut.
    drive_.EndCapture();
    if (OnEnded) OnEnded(why);
}

void CaptureSequence::Abort() {
    // Abort and EndIfRunning call End only while running, so an idle sequence never reports an
    // end.
    if (phase_ != CapturePhase::Idle) End(CaptureEnd::Closed);
}

void CaptureSequence::EndIfRunning() {
    if (phase_ != CapturePhase::Idle) End(CaptureEnd::Replaced);
}

void CaptureSequence::Progress() {
    if (OnProgress) OnProgress();
}

}  // namespace ordalis
