// The words for which way a finger bends, as the operator reads them: the
// console names its bend slider's ends with them, the simulator its readout.
// A flex below 0 bends the finger toward the palm (hand.h); 0 holds it
// straight, and above 0 stretches it past straight.
#pragma once

namespace quenvaro::hand {

inline constexpr const char* BEND_WORD = "弯曲";        // UTF-8; the slider's negative end
inline constexpr const char* STRAIGHTEN_WORD = "伸直";  // UTF-8; its positive end

constexpr const char* bend_word(int flex) { return flex < 0 ? BEND_WORD : STRAIGHTEN_WORD; }

}  // namespace quenvaro::hand
