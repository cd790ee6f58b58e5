#pragma once

namespace ordalis {

// Which rows the drive windows offer: 1 hides those of the later firmware (Ci, Ls, Rs).
constexpr int FeatureLevel = 1;

}  // namespace ordalis
