// The capture's splitting of sample answers into channel samples, with any channel codes
// (known, unknown, negative), any recorder capacity and resolution, and any sequence of
// sample answers of any length and content, channel changes, capacity answers and other
// statuses in between. Besides what the sanitizers see (each answer lies in a buffer of
// exactly its length), a small model of the transfer checks:
// - an answer that is not a whole number of sample sets ends the capture as BadAnswer and
//   leaves the samples received as they were: never half-used;
// - an answer that fits adds its sets, each channel's sample in order, surplus sets
//   overwriting the last sample;
// - the picture has N values per channel that is on (none for a channel that is off),
//   each the factor times the sample the model put there;
// - phase, samples received and the way each capture ends follow the model.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/CaptureSequence.h"
#include "tests/capture/FakeDrive.h"

using namespace ordalis;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "capture fuzz: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// What the transfer under way should hold.
struct Model {
    CapturePhase phase = CapturePhase::Idle;
    std::array<int16_t, TraceChannels> codes{};
    std::array<std::vector<uint8_t>, TraceChannels> samples;
    size_t setSize = 0;
    uint16_t count = 0;
    uint16_t received = 0;
    size_t sets = 0;  // sets taken so far, surplus ones included
};

int16_t DrawCode(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeIntegral<int16_t>();
    return static_cast<int16_t>(in.ConsumeIntegralInRange<int>(-1, 28));
}

class Run {
public:
    Run() {
        capture.OnEnded = [this](CaptureEnd why) { ends.push_back(why); };
        capture.OnPicture = [this](const CaptureResult& r) { CheckPicture(r); };
    }

    void SetUp(FuzzedDataProvider& in) {
        for (int16_t& code : drive.trace.TraceVariable) code = DrawCode(in);
        // Mostly small capacities, so that captures complete within an input.
        drive.trace.MaxSamples = in.ConsumeIntegralInRange<int>(0, 7) ? in.ConsumeIntegralInRange<uint16_t>(0, 300) : in.ConsumeIntegral<uint16_t>();
        const uint32_t resolutions[] = {0, 1, 999, 50000, in.ConsumeIntegral<uint32_t>()};
        drive.trace.SampleResolution = resolutions[in.ConsumeIntegralInRange<int>(0, 4)];
        capture.SelectTraceTime(TraceTimesUs[in.ConsumeIntegralInRange<size_t>(0, TraceTimesUs.size() - 1)]);
        capture.SetSingle(in.ConsumeBool());
        capture.MaxSamplesDone(Answered);
    }

    void Step(FuzzedDataProvider& in) {
        switch (in.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: StartAndComplete(); break;
        case 1: ChangeChannel(in); break;
        case 2: OtherStatus(in); break;
        case 3: NewCapacity(in); break;
        default: Answer(in); break;
        }
        Check(capture.Phase() == model.phase, "phase differs from the model");
        if (model.phase == CapturePhase::Transferring)
            Check(capture.SamplesReceived() == model.received, "samples received differ from the model");
        Check(ends == expectedEnds, "the capture ended otherwise than the model");
    }

private:
    void End(CaptureEnd why) {
        model.phase = CapturePhase::Idle;
        expectedEnds.push_back(why);
    }

    void StartAndComplete() {
        if (model.phase == CapturePhase::Idle) {
            const StartResult started = capture.Start();
            bool anyOn = false;
            for (int16_t c : drive.trace.TraceVariable) anyOn = anyOn || c != 0;
            const StartResult expected = !anyOn                                         ? StartResult::NoChannel
                                         : capture.CurrentSampling().SampleCount == 0 ? StartResult::NoSampling
                                                                                        : StartResult::Started;
            Check(started == expected, "Start gave another result");
            if (started != StartResult::Started) return;
            model.phase = CapturePhase::Recording;
        }
        if (model.phase != CapturePhase::Recording) return;
        capture.TraceStartDone(Answered);
        drive.trace.TraceStatus = TraceStatusComplete;
        capture.TraceStatusCheck1(Answered);
        model.phase = CapturePhase::Transferring;
        model.count = capture.CurrentSampling().SampleCount;
        model.received = 0;
        model.sets = 0;
        model.setSize = 0;
        for (int k = 0; k < TraceChannels; ++k) {
            model.codes[k] = drive.trace.TraceVariable[k];
            const size_t size = model.codes[k] ? capture.Info()[model.codes[k]].Size : 0;
            model.setSize += size;
            model.samples[k].assign(size * model.count, 0);
        }
        Check(capture.SetSize() == model.setSize, "set size differs from the channels' sample sizes");
        Check(capture.TransferCount() == model.count, "transfer count differs from the sampling");
    }

    void ChangeChannel(FuzzedDataProvider& in) {
        const int channel = in.ConsumeIntegralInRange<int>(-1, TraceChannels);
        const int16_t code = DrawCode(in);
        capture.SendChannel(channel, code);
        if (channel < 0 || channel >= TraceChannels) return;
        if (model.phase != CapturePhase::Idle) End(CaptureEnd::Replaced);
        Check(drive.trace.TraceVariable[channel] == code, "the channel did not take its code");
    }

    // A capacity answer in the middle changes the next capture's sampling, never the
    // transfer under way.
    void NewCapacity(FuzzedDataProvider& in) {
        drive.trace.MaxSamples = in.ConsumeIntegral<uint16_t>();
        capture.MaxSamplesDone(Answered);
    }

    void OtherStatus(FuzzedDataProvider& in) {
        const uint16_t statuses[] = {1, 2, 128, Retrying, NoAnswer, Failed, 255, 256, Sent, in.ConsumeIntegral<uint16_t>()};
        uint16_t status = statuses[in.ConsumeIntegralInRange<size_t>(0, std::size(statuses) - 1)];
        if (status == Answered) status = 1;  // answers are Answer()'s
        const uint8_t junk[4] = {1, 2, 3, 4};
        capture.SamplesDataDone(status, junk, sizeof junk);
        if (model.phase == CapturePhase::Idle) return;
        const bool refusal = status == Failed || (status >= 2 && status <= 255 && status != Retrying && status != NoAnswer);
        if (refusal) End(CaptureEnd::Refused);
        else if (status == NoAnswer) End(CaptureEnd::NoAnswer);
    }

    void Answer(FuzzedDataProvider& in) {
        size_t length = in.ConsumeIntegral<uint8_t>();
        // Mostly whole sets, so that captures complete.
        if (in.ConsumeBool() && model.setSize > 0) length = std::min<size_t>(length / model.setSize, 255 / model.setSize) * model.setSize;
        std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(length);
        bytes.resize(length, 0x5A);
        // Exactly `length` bytes on the heap: a read past them is seen.
        std::unique_ptr<uint8_t[]> answer(length ? new uint8_t[length] : nullptr);
        std::copy(bytes.begin(), bytes.end(), answer.get());
        const uint16_t before = capture.SamplesReceived();
        const bool transferring = model.phase == CapturePhase::Transferring;
        const bool fits = length > 0 && model.setSize > 0 && length % model.setSize == 0;
        if (transferring && fits) Take(bytes);  // before the call: the picture comes from inside it
        capture.SamplesDataDone(Answered, answer.get(), static_cast<uint8_t>(length));

        if (model.phase == CapturePhase::Idle) {
            Check(capture.SamplesReceived() == before, "an answer after the end was used");
            return;
        }
        if (model.phase == CapturePhase::Recording) {
            End(CaptureEnd::OutOfStep);
            return;
        }
        if (!fits) {
            Check(capture.SamplesReceived() == before, "an answer that does not fit was half-used");
            End(CaptureEnd::BadAnswer);
            return;
        }
        if (model.received < model.count) {
            Check(pictures == expectedPictures, "a picture before all samples are in");
            return;
        }
        Check(pictures == expectedPictures + 1, "all samples are in but no picture came");
        ++expectedPictures;
        if (capture.Single()) {
            End(CaptureEnd::Single);
        } else {
            model.phase = CapturePhase::Recording;  // continuous: recording again
        }
    }

    // The sets of an answer that fits, into the model's samples.
    void Take(const std::vector<uint8_t>& bytes) {
        const uint8_t* p = bytes.data();
        for (size_t s = 0; s < bytes.size() / model.setSize; ++s, ++model.sets) {
            for (int k = 0; k < TraceChannels; ++k) {
                if (model.codes[k] == 0) continue;
                const size_t size = capture.Info()[model.codes[k]].Size;
                std::vector<uint8_t>& buf = model.samples[k];
                if (size > 0 && !buf.empty()) {
                    const size_t index = std::min<size_t>(model.sets, model.count - 1);
                    std::copy(p, p + size, buf.begin() + static_cast<std::ptrdiff_t>(index * size));
                }
                p += size;
            }
        }
        model.received = static_cast<uint16_t>(std::min<size_t>(model.sets, 0xFFFF));
    }

    void CheckPicture(const CaptureResult& r) {
        ++pictures;
        Check(model.phase == CapturePhase::Transferring, "a picture outside a transfer");
        Check(r.SampleCount == model.count && r.Times.size() == model.count, "picture of another sample count");
        for (int k = 0; k < TraceChannels; ++k) {
            Check(r.Codes[k] == model.codes[k], "picture of other channel codes");
            if (model.codes[k] == 0) {
                Check(r.Values[k].empty(), "values for a channel that is off");
                continue;
            }
            Check(r.Values[k].size() == model.count, "a channel with another number of values");
            const TraceInfo& info = capture.Info()[model.codes[k]];
            for (size_t i = 0; i < model.count; ++i) {
                const double raw = info.Size ? ReadTraceSample(model.samples[k].data() + i * info.Size, info.Kind) : 0.0;
                Check(r.Values[k][i] == info.Factor * raw, "a value differs from the sample the answers put there");
            }
        }
    }

    test::FakeCapture drive;
    CaptureSequence capture{drive};
    Model model;
    std::vector<CaptureEnd> ends, expectedEnds;
    int pictures = 0, expectedPictures = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Run run;
    run.SetUp(in);
    for (int step = 0; step < 200 && in.remaining_bytes() > 0; ++step) run.Step(in);
    return 0;
}
