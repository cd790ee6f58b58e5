#pragma once
// Requests written to a fake port, in the frame notation of test logs (link/Codec.h).
#include <string>
#include <vector>

#include "link/Codec.h"
#include "tests/support/Hexify.h"

namespace ordalis::test {

// "D0=1200", "C127", "G1", "A", "T15?"; bytes that are no request in hex ("00", the
// wake-up byte).
inline std::string FrameText(const std::vector<uint8_t>& frame) {
    const auto r = DecodeRequest(frame.data(), frame.size());
    return r ? RequestText(*r) : Hexify(frame);
}

// Which request it was, without what a write or trace set carries: "D0", "C127", "T15".
inline std::string FrameName(const std::vector<uint8_t>& frame) {
    const std::string text = FrameText(frame);
    return text.substr(0, text.find('='));
}

}  // namespace ordalis::test
