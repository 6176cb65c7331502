/*
 * Checks that written frames follow the queued ones in order, with one allowance: a direct frame
 * may be absent when the next queued frame is also direct. It walks both lists with two cursors.
 */
#include "support/merged_frames.h"

namespace quenvaro::testing {

namespace {

bool is_direct(const std::string& frame) { return frame.rfind("AA F0 ", 0) == 0; }

}  // namespace

std::string merge_mismatch(const std::vector<std::string>& queued,
                           const std::vector<std::string>& written) {
  std::size_t w = 0;
  for (std::size_t q = 0; q < queued.size(); ++q) {
    if (w < written.size() && written[w] == queued[q]) {
      ++w;
      continue;
    }
    // With queued A, D1, D2, B and written A, D2, B, D1 fails to match D2 but is skipped because
    // D2 follows it, and D2 and B then match.
    const bool replaced = is_direct(queued[q]) && q + 1 < queued.size() && is_direct(queued[q + 1]);
    if (!replaced) {
      return "queued frame " + std::to_string(q) + " (" + queued[q] + ") missing; written frame " +
             std::to_string(w) + " is " + (w < written.size() ? written[w] : "none");
    }
  }
  // Written frames left after the queue ends were never queued.
  if (w < written.size()) return "written frame " + std::to_string(w) + " was never queued";
  return {};
}

}  // namespace quenvaro::testing
