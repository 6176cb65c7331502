/*
 * Runs hand_ctl with a given argv, a private XDG_RUNTIME_DIR and its stdout and stderr in files
 * under the test's directory. out and err reread those files on each call, so tests can poll them
 * while the process runs.
 */
#include "support/ctl_process.h"

#include <fstream>
#include <sstream>

namespace quenvaro::testing {

namespace {
// Reads the whole file; a file not yet created gives an empty string.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The binary becomes argv[0], ahead of the caller's arguments.
std::vector<std::string> ctl_argv(const std::string& binary, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}
}  // namespace

// out_ and err_ are declared before process_, so the file paths are set before the process that
// writes them starts.
CtlProcess::CtlProcess(const std::string& binary, const std::filesystem::path& dir,
                       const std::vector<std::string>& args, const std::filesystem::path& input)
    : out_(dir / "ctl.out"),
      err_(dir / "ctl.err"),
      process_(ctl_argv(binary, args), {.env = {"XDG_RUNTIME_DIR=" + dir.string()},
                                        .in = Stream::to_file(input),
                                        .out = Stream::to_file(out_),
                                        .err = Stream::to_file(err_)}) {}

std::optional<int> CtlProcess::wait(std::chrono::milliseconds timeout) {
  const std::optional<Ended> ended = process_.wait(timeout);
  // Nothing when the wait timed out; otherwise Ended's own exit code, which is passed through
  // unchanged.
  return ended ? ended->exit_code : std::nullopt;
}

std::string CtlProcess::out() const { return file_text(out_); }
std::string CtlProcess::err() const { return file_text(err_); }

}  // namespace quenvaro::testing
