/*
 * Parses hand_sim's command line in one pass. Each argument is split at its first '=' into a name
 * and an optional inline value. Plain switches are accepted only without '='. Options that need a
 * value take it after '=' or from the next argument, and fault chances may omit it. Any error
 * throws std::invalid_argument, giving the reason and the argument.
 */
#include "sim/options.h"

#include <charconv>
#include <stdexcept>

namespace quenvaro::sim {

namespace {
template <typename T>
bool parse_number(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The whole text must be consumed: "12x", "" and, for the unsigned seed, "-1" and "4294967296"
  // all fail.
  return ec == std::errc() && ptr == end && !text.empty();
}

bool parse_chance(std::string_view text, double& out) {
  // Both ends are allowed; "1.5" fails, and so does "nan", since its comparisons are false.
  return parse_number(text, out) && out >= 0.0 && out <= 1.0;
}

[[noreturn]] void bad(std::string_view arg, std::string_view why) {
  throw std::invalid_argument(std::string(why) + ": " + std::string(arg));
}

// A fault flag's chance: "--drop" is always, "--drop=0.2" or "--drop 0.2" is
// one response in five.
double* fault_slot(FaultSettings& f, std::string_view name) {
  if (name == "--noise") return &f.noise;
  if (name == "--split") return &f.split;
  if (name == "--corrupt") return &f.corrupt;
  if (name == "--drop") return &f.drop;
  if (name == "--delay") return &f.delay;
  return nullptr;
}

std::chrono::milliseconds* time_slot(FaultSettings& f, std::string_view name) {
  if (name == "--split-gap") return &f.split_gap;
  if (name == "--delay-by") return &f.delay_by;
  return nullptr;
}
}  // namespace

SimOptions parse_options(std::span<const std::string_view> args) {
  SimOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Only the first '=' splits: "--record=a=b" names the file "a=b".
    const auto eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const bool inline_value = eq != std::string_view::npos;
    const bool has_next = i + 1 < args.size();
    // The value of an option that needs one: after '=' or the next argument.
    auto value = [&]() -> std::string_view {
      if (inline_value) return arg.substr(eq + 1);
      if (!has_next) bad(arg, "missing value");
      // Advancing i consumes the next argument, so the loop does not read it again as an option.
      return args[++i];
    };

    // "--headless=1" matches none of the branches and ends as an unknown option.
    if (name == "--headless" && !inline_value) {
      o.headless = true;
    } else if ((name == "--help" || name == "-h") && !inline_value) {
      o.help = true;
    } else if ((name == "--verbose" || name == "-v") && !inline_value) {
      o.verbose = true;
    } else if (name == "--seed") {
      if (!parse_number(value(), o.seed)) bad(arg, "seed must be a number from 0 to 4294967295");
    } else if (name == "--record" || name == "--record-sent") {
      std::string& file = name == "--record" ? o.record : o.record_sent;
      file = std::string(value());
      // Rejects both "--record=" and an empty next argument.
      if (file.empty()) bad(arg, "empty file name");
    } else if (double* chance = fault_slot(o.faults, name)) {
      // A chance given without a value is 1, meaning every response.
      double p = 1.0;
      if (inline_value) {
        if (!parse_chance(arg.substr(eq + 1), p)) bad(arg, "chance must be from 0 to 1");
      } else if (has_next && parse_chance(args[i + 1], p)) {
        ++i;
      }
      *chance = p;
    } else if (std::chrono::milliseconds* ms = time_slot(o.faults, name)) {
      // Unsigned, so a negative time is refused rather than wrapped.
      std::uint32_t n = 0;
      if (!parse_number(value(), n)) bad(arg, "milliseconds must be a whole number");
      *ms = std::chrono::milliseconds(n);
    } else {
      bad(arg, "unknown option (see --help)");
    }
  }
  return o;
}

std::string usage() {
  return R"(Usage: hand_sim [--headless] [options]

Plays the hand controller board on a pseudo-terminal and publishes it where
the console lists its ports. Without --headless it opens a window that shows
the hand and has toggles for the response faults.

  --headless        no window; print the published port path on the first
                    line of stdout and run until Ctrl-C or SIGTERM
  --record FILE     append one line per frame received, in hex ("AA 01 00 01");
                    bad frames get "  bad-checksum" or "  incomplete" after it
  --record-sent FILE
                    append one line per response put on the line, in hex, as
                    its faults left it (a dropped response has no line)
  --seed N          seed for the fault chances (default 1)
  -v, --verbose     log every frame and response on stderr
  -h, --help        this text

Response faults, each with an optional chance P from 0 to 1 (default 1),
given as --flag=P or --flag P:
  --noise[=P]       1 to 4 stray bytes ahead of the response
  --split[=P]       the response in two pieces, --split-gap apart
  --corrupt[=P]     a wrong check byte
  --drop[=P]        no response at all
  --delay[=P]       the response --delay-by late (later ones wait behind it)
  --split-gap MS    pause inside a split response (default 40)
  --delay-by MS     lateness of a delayed response (default 300)
)";
}

}  // namespace quenvaro::sim
