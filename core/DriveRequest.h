#pragma once
// The words windows and core features use for what they ask of the drive: requests and
// how they end. No queue, no list and no completion status appears here.
#include <QMetaType>
#include <cstdint>

namespace ordalis {

// Names a request made with DriveAccess::Run; 0 names none (the request was not taken).
using RequestId = quint64;

// How a request ended. Every request taken ends exactly once.
enum class Outcome : uint8_t {
    Done,      // the drive answered every record
    Refused,   // the drive refused a record: RequestResult::code says how
    NoAnswer,  // the drive stopped answering (the connection-failure dialog is on its way)
    Dropped,   // a new connection or a lost link ended it before it was answered
};

struct RequestResult {
    Outcome outcome = Outcome::Done;
    // Refused: the drive's condition code 2..255, or 0 when every re-send got an error answer.
    uint8_t code = 0;
    // Refused: the parameter of the first refused record (0 for a command without one).
    uint16_t id = 0;
};

// The code of a refusal as the program reports it: the drive's condition code, or 132 for
// error answers to every re-send.
inline uint16_t ShownCode(const RequestResult& result) { return result.code == 0 ? uint16_t{132} : uint16_t{result.code}; }

// Commands a window may have the drive carry out.
enum class DriveCommand : uint8_t {
    AutoTune,   // current-loop tuning: the drive measures Ls, Rs and sets Cp, Ci
    MotorRead,  // reads Ls, Rs, pole pairs and encoder lines
    Generator,  // the speed generator on or off: writes its speed and the work mode
};

// Why a request was not taken.
enum class NotTaken : uint8_t {
    NotReady,     // no drive read back: not connected, a connection being set up, a lost link
    WritingBack,  // a parameter file is being written into the drive
};

// The outcome of DriveAccess::WriteParameter.
enum class WriteOutcome {
    Unchanged,   // equal to the mirror: nothing stored, nothing sent
    OutOfRange,  // outside the catalogue's range (or choices) for it: nothing stored,
                 // nothing sent; the caller tells the user
    Unknown,     // not a parameter the windows may write (none of the catalogue's, or a
                 // read-only one): nothing stored, nothing sent
    NotSent,     // nothing stored: no drive is read back (not connected, a connection being
                 // set up, a lost link)
    Queued,      // stored; it goes out in its turn
};

// The entry is the drive's value now (unchanged, or stored to be written): a box holding it
// counts as untouched again.
inline bool Settled(WriteOutcome outcome) { return outcome == WriteOutcome::Queued || outcome == WriteOutcome::Unchanged; }

enum class WriteMode : uint8_t {
    IfChanged,  // nothing is sent for a value the mirror holds already
    Always,     // written even then (a button that always writes, such as clearing the faults)
};

struct ValueRange {
    int64_t min;
    int64_t max;
};

// A value to store into the mirror with a command that writes it from there.
struct StoredValue {
    uint16_t id;
    int64_t value;
};

// What the status poll reads in addition to the link watchdog (137, 138).
enum class PollKind {
    Monitor,     // the status monitor: the whole status list (voltage, temperature, inputs)
    Parameters,  // the parameter-setting window: Cp, Ci, Ls, Rs after the status
};

}  // namespace ordalis

Q_DECLARE_METATYPE(ordalis::RequestResult)
