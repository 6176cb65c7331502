// The version, the error category over hand_ctl's exit-code table, and Error.
#include <string>

#include "ctl/exit_codes.h"
#include "quenvaro/hand.h"

namespace quenvaro {

namespace {

// The codes are hand_ctl's: one table, not a copy.
static_assert(static_cast<int>(Errc::Usage) == ctl::code(ctl::Exit::Usage));
// Each Errc value must equal hand_ctl's exit code of the same name, so HandCore::fail can turn a
// run's exit code into an Errc with a plain cast; if any pair differs, the build stops here.
static_assert(static_cast<int>(Errc::CannotOpen) == ctl::code(ctl::Exit::CannotOpen));
static_assert(static_cast<int>(Errc::NoAnswer) == ctl::code(ctl::Exit::NoAnswer));
static_assert(static_cast<int>(Errc::Refused) == ctl::code(ctl::Exit::Refused));
static_assert(static_cast<int>(Errc::NotDone) == ctl::code(ctl::Exit::NotDone));
static_assert(static_cast<int>(Errc::LinkLost) == ctl::code(ctl::Exit::LinkLost));
// Stopped is the code for signal zero, the lowest of the after-signal codes; fail maps every exit
// code at or above it to Stopped.
static_assert(static_cast<int>(Errc::Stopped) == ctl::exit_after_signal(0));
static_assert(QUENVARO_HAND_VERSION_MAJOR == QUENVARO_HAND_BUILT_MAJOR &&
                  QUENVARO_HAND_VERSION_MINOR == QUENVARO_HAND_BUILT_MINOR &&
                  QUENVARO_HAND_VERSION_PATCH == QUENVARO_HAND_BUILT_PATCH,
              "the header's version is the library's (src/api/CMakeLists.txt)");

class HandCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "quenvaro-hand"; }
  // Stopped has its own text here; every other code takes its meaning from hand_ctl's exit-code
  // table.
  std::string message(int code) const override {
    if (code == static_cast<int>(Errc::Stopped))
      return "stopped by stop() (the stop written first)";
    return ctl::exit_meaning(code);
  }
};

}  // namespace

const char* version() noexcept { return QUENVARO_HAND_VERSION; }

const std::error_category& hand_category() noexcept {
  // A function-local static gives one category object for the program's life, so error_codes from
  // different calls compare equal by category.
  static const HandCategory category;
  return category;
}

Error::Error(Errc errc, const std::string& reason) : std::runtime_error(reason), errc_(errc) {}

Error::~Error() = default;

}  // namespace quenvaro
