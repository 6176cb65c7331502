/*
 * Builds hand_sim's command line with CLI11 into a SimOptions that starts from its defaults. Plain
 * switches refuse values. Fault chances may be given bare or with a value from 0 to 1. Millisecond
 * options are set only when given, and record file names must not be empty. usage() holds the
 * matching help text.
 */
#include "sim/io/options.h"

#include <CLI/CLI.hpp>
#include <array>
#include <charconv>
#include <utility>

#include "cli/parse_and_refuse.h"

namespace quenvaro::sim {

namespace {
// Member pointers let one loop register every chance option, each writing straight into its own
// FaultSettings field.
constexpr std::array<std::pair<const char*, double FaultSettings::*>, 5> CHANCES = {{
    {"--noise", &FaultSettings::noise},
    {"--split", &FaultSettings::split},
    {"--corrupt", &FaultSettings::corrupt},
    {"--drop", &FaultSettings::drop},
    {"--delay", &FaultSettings::delay},
}};

// The same for the two millisecond fields of FaultSettings.
constexpr std::array<std::pair<const char*, std::chrono::milliseconds FaultSettings::*>, 2> TIMES =
    {{
        {"--split-gap", &FaultSettings::split_gap},
        {"--delay-by", &FaultSettings::delay_by},
    }};

const CLI::Validator CHANCE(
    [](const std::string& text) {
      double p = -1;
      const char* end = text.data() + text.size();
      // from_chars must consume the whole text, so "0.5x" is refused. It takes no leading
      // whitespace or '+'. "nan" parses but fails both range comparisons, and the bounds are
      // inclusive, so "0" and "1" pass.
      const auto [ptr, ec] = std::from_chars(text.data(), end, p);
      const bool ok = ec == std::errc() && ptr == end && p >= 0.0 && p <= 1.0;
      // A CLI11 validator reports success with an empty string and failure with the message.
      return ok ? std::string() : "chance must be from 0 to 1, not " + text;
    },
    "P");

const CLI::Validator NOT_EMPTY(
    [](const std::string& text) { return text.empty() ? std::string("empty file name") : ""; },
    "FILE");

// "--headless=1" is refused rather than read as a value.
void add_switch(CLI::App& app, const char* names, bool& out) {
  app.add_flag(names, out)->disable_flag_override();
}

void add_milliseconds(CLI::App& app, const char* name, std::chrono::milliseconds& out) {
  // The callback runs only when the option is given, so otherwise the field keeps its
  // FaultSettings default.
  app.add_option_function<std::uint32_t>(
      name, [&out](std::uint32_t ms) { out = std::chrono::milliseconds(ms); });
}
}  // namespace

SimOptions parse_options(std::vector<std::string> args) {
  SimOptions o;
  CLI::App app("hand_sim");
  // Called with no arguments, this removes CLI11's own help flag, so -h and --help only set o.help
  // like any other switch.
  app.set_help_flag();
  add_switch(app, "-h,--help", o.help);
  add_switch(app, "--version", o.version);
  add_switch(app, "--headless", o.headless);
  add_switch(app, "-v,--verbose", o.verbose);
  add_switch(app, "--silent", o.silent);
  app.add_option("--seed", o.seed);
  app.add_option("--record", o.record)->check(NOT_EMPTY);
  app.add_option("--record-sent", o.record_sent)->check(NOT_EMPTY);
  // "--drop" alone is every response; "--drop=0.2" or "--drop 0.2" one in five.
  for (const auto& [name, chance] : CHANCES) {
    // expected(0, 1) lets the option appear bare. The value then used is its default string, 1,
    // which the CHANCE check also accepts.
    app.add_option(name, o.faults.*chance)->expected(0, 1)->default_str("1")->check(CHANCE);
  }
  for (const auto& [name, time] : TIMES) add_milliseconds(app, name, o.faults.*time);
  // Left empty when the option is absent, which means hanging up only when asked.
  app.add_option_function<std::uint32_t>("--hang-up-after", [&o](std::uint32_t ms) {
    o.hang_up_after = std::chrono::milliseconds(ms);
  });
  cli::parse(app, std::move(args));
  return o;
}

std::string usage() {
  // The defaults shown here (seed 1, gap 40, delay 300) are literals, so they must be changed
  // together with the code's defaults.
  return R"(Usage: hand_sim [--headless] [options]

Plays the hand controller board on a pseudo-terminal and publishes it where
the console lists its ports. Without --headless it opens a window that shows
the hand and has switches for the faults; it also takes Qt's own options.

  --headless        no window; print the published port path on the first
                    line of stdout and run until SIGINT (Ctrl-C), SIGTERM,
                    SIGHUP or SIGQUIT
  --record FILE     append one line per frame received, in hex ("AA 01 00 01");
                    bad frames get "  bad-checksum" or "  incomplete" after it;
                    bytes that start no frame, and bad frames after three in a
                    row, only as a count ("skipped 40 bytes, 9 bad frames")
  --record-sent FILE
                    append one line per response put on the line, in hex, as
                    its faults left it (a dropped response has no line)
  --seed N          seed for the fault chances (default 1)
  -v, --verbose     log every frame and response on stderr
  -h, --help        this text
  --version         the version

Board faults (in --headless, SIGUSR1 switches 不应答 and SIGUSR2 断开):
  --silent          不应答: read everything, answer nothing, move nothing
  --hang-up-after MS
                    断开 MS after the first frame: close the pseudo-terminal
                    under the console; switched back, a fresh one is published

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
