#pragma once
// The text of a pair in the language the wizard's connection access reports.
#include "core/ConnectionAccess.h"
#include "core/TextPair.h"

namespace ordalis {

inline QString Text(const ConnectionAccess& access, const TextPair& pair) { return pair.Text(access.Language()); }

}  // namespace ordalis
