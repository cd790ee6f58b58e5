#pragma once
// A CaptureAccess, and a DriveAccess with it, that record what is asked of the drive
// (recorder lists queued, run delays, run-next offsets, the end of a capture, writes)
// instead of sending anything. Tests call the completion procedures themselves with the recorder's answers.
#include <QString>
#include <string>
#include <vector>

#include "core/CaptureAccess.h"
#include "core/DriveAccess.h"
#include "core/ParameterCatalogue.h"
#include "core/UiPrompt.h"
#include "model/CommandLists.h"

namespace ordalis::test {

class NullUiPrompt : public UiPrompt {
public:
    int ExecModal(QDialog&) override { return 0; }
    void ShowText(const QString&) override {}
};

// The capture's side alone (no Qt object: the capture fuzzer links no core library).
class FakeCapture : public CaptureAccess {
public:
    ParameterMirror mirror;
    TraceBlock trace;
    DriveCallbacks callbacks;
    CommandLists lists{mirror, trace, callbacks};
    bool canSend = true;
    NotTaken whyNot = NotTaken::NotReady;
    std::function<void(CaptureCut)> cut;

    // "run TraceStartList", "delay 100", "next 0", "end", "write 70=1200"
    std::vector<std::string> log;

    TraceBlock& Trace() override { return trace; }
    const ParameterMirror& Mirror() const override { return mirror; }
    ScopeSlots& Slots() override { return callbacks; }
    bool SendRecorder(RecorderList list, int channel) override {
        if (!canSend) return false;
        log.push_back("run " + Name(list, channel));
        return true;
    }
    NotTaken WhyNotTaken() const override { return whyNot; }
    void SetRunDelay(uint16_t ms) override { log.push_back("delay " + std::to_string(ms)); }
    void SetRunNext(uint8_t offset) override { log.push_back("next " + std::to_string(offset)); }
    void EndCapture() override { log.push_back("end"); }
    void OnCut(std::function<void(CaptureCut)> c) override { cut = std::move(c); }

    static std::string Name(RecorderList list, int channel) {
        switch (list) {
            case RecorderList::Setup: return "TraceSetupList";
            case RecorderList::TraceTime: return "TraceTimeList";
            case RecorderList::Start: return "TraceStartList";
            case RecorderList::Channel: return "TraceVariableList" + std::to_string(channel);
        }
        return "?";
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

class FakeDriveAccess : public DriveAccess, public FakeCapture {
public:
    NullUiPrompt nullPrompt;
    UiPrompt* prompt = &nullPrompt;  // a window test puts a recording prompt here
    uint8_t language = 0;

    const ParameterMirror& Mirror() const override { return mirror; }
    uint8_t Language() const override { return language; }
    UiPrompt& Prompt() override { return *prompt; }
    // Refuses what the session's request path refuses: the catalogue decides.
    WriteOutcome WriteParameter(uint16_t id, int64_t value, WriteMode) override {
        const CatalogueEntry* entry = FindCatalogueEntry(id);
        if (!entry || entry->access == ParamAccess::ReadOnly) return WriteOutcome::Unknown;
        if (!InRange(*entry, value)) return WriteOutcome::OutOfRange;
        log.push_back("write " + std::to_string(id) + "=" + std::to_string(value));
        return WriteOutcome::Queued;
    }
    RequestId Run(DriveCommand, std::initializer_list<StoredValue>) override { return 0; }
    NotTaken WhyNotTaken() const override { return whyNot; }
    RequestId WriteRequest(uint16_t, int64_t) override { return 0; }
    RequestId ReadRequest(uint16_t) override { return 0; }
    PollRegistration RegisterPoll(PollKind, std::function<void()>) override { return {}; }
    bool GeneratorRunning() const override { return false; }
    uint8_t Address() const override { return 1; }
    CaptureAccess& Capture() override { return *this; }
};

}  // namespace ordalis::test
