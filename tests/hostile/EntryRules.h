#pragma once
// What the boxes of the windows accept, and what each window may put on the wire: the one
// table the hostile-typing test judges entries and write frames by. A box without a rule
// sends nothing and shows no message, whatever is typed into it.
#include <QString>
#include <cstdint>
#include <optional>

namespace ordalis::test {

enum class Syntax {
    Digits,   // digits only: the drive windows' integer boxes
    Decimal,  // digits with at most one full stop: the drive windows' decimal boxes
    Int32,    // an optional sign and digits that fit 32 bits: the oscilloscope's gains, the scale
};

// A box's accepted entries. Decimal bounds are in units of 10^-digits (Ls: 150..3000, 2).
struct BoxRule {
    const char* window;  // objectName of the top-level window
    const char* box;     // objectName of the QLineEdit or QComboBox
    Syntax syntax;
    int digits;
    int64_t min;
    int64_t max;
};

// A parameter a window may write while its boxes are typed into, in drive units.
struct WireRule {
    const char* window;
    uint16_t id;
    bool isUnsigned16;  // the log shows the field signed: 65535 is logged as -1
    int64_t min;
    int64_t max;
};

const BoxRule* FindBoxRule(const QString& window, const QString& box);
const WireRule* FindWireRule(const QString& window, uint16_t id);

enum class Verdict {
    Accept,  // no message
    Refuse,  // exactly one message, nothing sent
    Either,  // a value that only rounding brings into range: one message at most
};
Verdict Judge(const BoxRule& rule, const QString& text);

// One write frame the simulator logged: "... write id=53 Communications bps value=115200".
struct LoggedWrite {
    uint16_t id;
    int64_t value;
};
std::optional<LoggedWrite> ParseLoggedWrite(const QString& line);
// True for a line that logs a write frame, whether ParseLoggedWrite can read it or not: a
// change of the log's format must fail the checks, not leave them nothing to check.
bool NamesWrite(const QString& line);
// True when the logged value (shown signed) lies in the rule's range.
bool InRange(const WireRule& rule, int64_t loggedValue);

}  // namespace ordalis::test
