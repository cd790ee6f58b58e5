#pragma once
// The oscilloscope capture's handle on the drive: the trace block its recorder lists point
// into, the recorder lists it may have sent, and the pacing of those lists from inside
// their completion procedures. Lists go out through the session's request path, which
// refuses them before the drive is read back and while a parameter file is written, and
// ends a running capture when a file load or a new connection needs the line.
#include <cstdint>
#include <functional>

#include "core/DriveRequest.h"
#include "model/CallbackSlot.h"
#include "model/ParameterMirror.h"
#include "model/TraceBlock.h"

namespace ordalis {

struct ScopeSlots;

enum class RecorderList : uint8_t {
    Setup,     // resolution, channels, capacity
    TraceTime, // sampling and trigger delay
    Channel,   // one channel's variable code
    Start,     // start, wait for the recorder, fetch the samples
};

// Why the request path ended a capture.
enum class CaptureCut : uint8_t {
    FileLoad,  // a parameter file is to be written
    Dropped,   // a new connection or a lost link
};

class CaptureAccess {
public:
    virtual ~CaptureAccess() = default;

    virtual TraceBlock& Trace() = 0;
    virtual const ParameterMirror& Mirror() const = 0;
    virtual ScopeSlots& Slots() = 0;
    // Queues the list (channel: 0..5 for RecorderList::Channel); Start marks a capture as
    // running until EndCapture. False, with the reason in WhyNotTaken, when it may not go.
    virtual bool SendRecorder(RecorderList list, int channel = 0) = 0;
    virtual NotTaken WhyNotTaken() const = 0;
    // Pacing of the running list, from inside its completion procedures.
    virtual void SetRunDelay(uint16_t ms) = 0;
    virtual void SetRunNext(uint8_t offset) = 0;
    // The capture ended: nothing more of its list goes out.
    virtual void EndCapture() = 0;
    // Called when the request path ends a running capture on its own (at the capture's
    // next answer for a file load); one listener, the capture.
    virtual void OnCut(std::function<void(CaptureCut)> cut) = 0;
};

}  // namespace ordalis
