#pragma once
// Number entry for the drive windows' edit boxes: the key filter (digits, Backspace,
// Enter, and the full stop for decimal boxes; Enter and leaving the box run the box's
// write handler) and the texts for entries that are not numbers or out of range. The
// exact decimal arithmetic lives in core/DecimalValue.h.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/DecimalValue.h"

class QLineEdit;

namespace ordalis {

// "'1.2.3' is not a valid integer value" / "... is not a valid number", in the language.
QString NotANumberText(uint8_t languageIndex, const QString& text, bool decimal);
// "The value must be between min and max!", in the language (bounds as given).
QString RangeText(uint8_t languageIndex, const QString& min, const QString& max);

// Installs the key filter on edit and runs onExit when Enter is pressed (the box keeps
// the focus) or the focus moves to another control of the window. Focus lost because a
// message box or another window opened does not count, so a handler's own message does
// not run it again. The filter is a child of edit.
void AttachNumberEntry(QLineEdit* edit, bool decimal, std::function<void()> onExit);

}  // namespace ordalis
