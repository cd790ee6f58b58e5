#pragma once
// Texts about parameter writes, shared by every window and the session: how a parameter
// is named to the user, and the report of a write the drive refused.
#include <QString>
#include <cstdint>

namespace ordalis {

// "Cp", "内部细分数": the name a window shows the parameter under, in the language; the
// log name for parameters no window edits, empty when there is none.
QString ParameterDisplayName(uint8_t languageIndex, uint16_t id);

// "39（半流延时）", "39 (idle-current delay)": the number and, where it has one, the name
// above; how every message about a parameter names it.
QString ParameterNumberAndName(uint8_t languageIndex, uint16_t id);

// The drive refused a write: names the parameter, and the drive's condition code (2..255)
// or, for status 132, that it answered the write and every re-send with an error; says
// the drive keeps its old value.
QString WriteRefusedText(uint8_t languageIndex, uint16_t id, uint16_t status);

// The drive refused a read of id: code is its condition code, or 0 for error answers to
// every re-send.
QString ReadRefusedText(uint8_t languageIndex, uint16_t id, uint8_t code);

}  // namespace ordalis
