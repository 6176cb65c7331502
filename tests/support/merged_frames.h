// What the line must carry for command frames queued in order, now that a
// `direct` queued behind an unwritten `direct` replaces it: every frame, in
// order, except that a `direct` followed in the queue by another `direct`
// may be missing.
#pragma once

#include <string>
#include <vector>

namespace quenvaro::testing {

// Frames as hex ("AA F0 08 ..."). Empty when `written` is `queued` with only
// such frames left out; otherwise says where it breaks.
std::string merge_mismatch(const std::vector<std::string>& queued,
                           const std::vector<std::string>& written);

}  // namespace quenvaro::testing
