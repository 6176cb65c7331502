#include "link/error_text.h"

#include <array>
#include <cstring>

namespace quenvaro {

namespace {

// strerror_r comes in two forms: the GNU one returns the text (not always in
// the buffer), the POSIX one fills the buffer and returns 0 or an error.
[[maybe_unused]] std::string text_of(const char* gnu_result, const char* /*buffer*/) {
  return gnu_result;
}
[[maybe_unused]] std::string text_of(int posix_result, const char* buffer) {
  return posix_result == 0 ? buffer : "unknown error";
}

}  // namespace

std::string error_text(int err) {
  std::array<char, 256> buffer{};
  return text_of(::strerror_r(err, buffer.data(), buffer.size()), buffer.data());
}

}  // namespace quenvaro
