#pragma once
// What a window may do with the drive: read the mirror, write a parameter, have the drive
// carry out a command, ask for a poll while it is visible, learn the language and prompt
// the user — and hear, through the signals, when the drive is read back, when the session
// put a value back to the drive's, when a parameter file filled the mirror and how a
// request ended. A window connects the signals with itself as context, so they go when it
// goes. It never builds a frame, touches the port, waits for a busy queue or asks another
// window for anything: requests wait their turn on the session's request path.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "core/DriveRequest.h"
#include "model/ParameterMirror.h"

namespace ordalis {

class CaptureAccess;
class UiPrompt;

// Keeps a poll request alive; it ends when this object goes.
class [[nodiscard]] PollRegistration {
public:
    PollRegistration() = default;
    explicit PollRegistration(std::function<void()> release) : release_(std::move(release)) {}
    PollRegistration(PollRegistration&& o) noexcept;
    PollRegistration& operator=(PollRegistration&& o) noexcept;
    PollRegistration(const PollRegistration&) = delete;
    PollRegistration& operator=(const PollRegistration&) = delete;
    ~PollRegistration() { Release(); }
    void Release();
    bool Active() const { return release_ != nullptr; }

private:
    std::function<void()> release_;
};

class DriveAccess : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const ParameterMirror& Mirror() const = 0;
    virtual uint8_t Language() const = 0;
    virtual UiPrompt& Prompt() = 0;

    // Compare with the mirror (IfChanged), check against the parameter catalogue (its range
    // or choices; a read-only parameter is never written), store, and write it in its turn:
    // a parameter waits once, with its latest value, in the order first asked for. A write
    // the drive refuses is reported to the user, the parameter is read back and
    // ValueRestored follows.
    virtual WriteOutcome WriteParameter(uint16_t id, int64_t value, WriteMode mode = WriteMode::IfChanged) = 0;
    // Stores the values into the mirror and has the drive carry out the command in its
    // turn; RequestDone tells how it ended. 0 when it was not taken (see WhyNotTaken).
    virtual RequestId Run(DriveCommand command, std::initializer_list<StoredValue> values = {}) = 0;
    virtual NotTaken WhyNotTaken() const = 0;
    // A write whose end RequestDone tells, for a window that shows each result itself: sent
    // even when the mirror holds the value; a refusal is not reported to the user (the
    // value is put back and read back, ValueRestored follows). 0 when it was not taken
    // (see WhyNotTaken) or the catalogue does not accept the value.
    virtual RequestId WriteRequest(uint16_t id, int64_t value) = 0;
    // A read in its turn; RequestDone tells its end, the mirror then holds the drive's value.
    virtual RequestId ReadRequest(uint16_t id) = 0;
    // While the registration lives, every status poll includes the kind's reads and
    // onPolled runs after each completed cycle that read them.
    virtual PollRegistration RegisterPoll(PollKind kind, std::function<void()> onPolled) = 0;
    // The drive's speed generator, as last switched (Run Generator) or found by the read-back.
    virtual bool GeneratorRunning() const = 0;
    // The slave address of the connected drive (for exports).
    virtual uint8_t Address() const = 0;
    // The oscilloscope's handle on the trace recorder.
    virtual CaptureAccess& Capture() = 0;

signals:
    // Read back without a fault: the mirror holds the drive's settings.
    void DriveReady(const QString& modelName);
    // The session put the mirror field of id back to the drive's value on its own: after a
    // refused write (the last value the drive was known to hold) and when its read answers.
    void ValueRestored(uint16_t id);
    // The mirror took values no window wrote, to be written into the drive (a parameter
    // file's write-back, as it starts). Windows show them, except in boxes being typed into.
    void MirrorLoaded();
    void RequestDone(ordalis::RequestId id, ordalis::RequestResult result);
    void GeneratorRunningChanged(bool running);
};

// The report of a refused request for the user: names the parameter and the drive's code.
QString RefusedText(uint8_t languageIndex, const RequestResult& result);

}  // namespace ordalis
