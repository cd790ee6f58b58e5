#pragma once
// The one table of the drive's parameters: for each id its names (the communication log's,
// a short one for scripts, and a name and description in both languages), the unit and
// scale the windows show it in, the range the windows accept, whether it may be written
// and which models have it. The windows' range checks, the request path and the
// command-line tool all read it; no range is written down anywhere else.
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/DriveRequest.h"
#include "core/TextPair.h"

namespace ordalis {

enum class ParamAccess : uint8_t {
    ReadOnly,   // shown, never written
    Writable,   // a setting: the windows, a parameter file and the tool write it
    ByCommand,  // written only as part of a drive command (free the motor, clear the
                // faults, run the speed generator); `write` refuses it
};

// Model families, as bits: the HV120 reads a read-back list of its own.
enum class ModelSet : uint8_t { Hv120 = 1, LqTr = 2, All = 3 };

// How the windows show the raw value.
enum class Shown : uint8_t {
    Plain,     // the raw number
    Decimal,   // raw / 10^decimals
    Share,     // percent of 65535, shown rounded up (65535 = 100 %)
    GeneratorRpm,  // RPM = raw x 60 / 4000
    Text,      // the model name
};

// Rounding of a value given in the shown unit to the drive's unit.
enum class ToRaw : uint8_t { Up, HalfEven, Down };

struct CatalogueEntry {
    uint16_t id;
    const char* logName;  // the communication log's name, "" when it has none
    const char* key;      // a short name scripts may use instead of the id, "" for none
    TextPair name;
    TextPair description;
    const char* unit;  // as shown: "mH", "Ω", "ms", "%", ... ("" for a plain number)
    Shown shown;
    uint8_t decimals;  // Decimal only
    ToRaw rounding;
    ValueRange range;  // raw, what the windows accept
    ParamAccess access;
    ModelSet models;
    std::span<const int64_t> choices;  // when not empty: the only values accepted
};

std::span<const CatalogueEntry> ParameterCatalogue();
// nullptr for an id the table does not hold.
const CatalogueEntry* FindCatalogueEntry(uint16_t id);
// By id ("127", "0x7F"), short name or log name, case ignored; nullptr when none matches.
const CatalogueEntry* FindCatalogueEntry(const QString& text);

// The model name's family: HV120 or the LQ/TR line (every other name).
ModelSet FamilyOf(const std::string& modelName);
bool ModelHas(const CatalogueEntry& entry, const std::string& modelName);

bool InRange(const CatalogueEntry& entry, int64_t raw);
// The accepted values for messages: "1.5 … 30 mH", "9600, 19200, 38400, 57600, 115200".
QString RangeDescription(const CatalogueEntry& entry);

// The raw value as the windows show it, without the unit ("2.2", "50").
QString ShownValue(const CatalogueEntry& entry, int64_t raw);

// A value as a user types it for the tool: raw ("220", "-5", "0x1F") or in the shown unit
// with the unit written after it ("2.2mH", "3.5 ms", "50%"). nullopt with *error set
// when the text is neither.
std::optional<int64_t> ParseValue(const CatalogueEntry& entry, const QString& text, QString* error);

}  // namespace ordalis
