/*
 * Runs the record command: it checks the output file, opens the hand's port, publishes a pty for a
 * console and relays bytes both ways, writing each well-formed frame the console sends to the file
 * as a script line timed from the relay's start. The order of steps matters: an existing file is
 * refused before the port is opened, the file is created only after the open succeeds, and a
 * signal that cut the open short becomes the exit code instead of an error. How the relay ended, a
 * signal number or a text saying why the link was lost, decides the exit code.
 */
#include "ctl/record.h"

#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGTERM is POSIX
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "ctl/exit_codes.h"
#include "ctl/port_choice.h"
#include "ctl/record_lines.h"
#include "ctl/relay.h"
#include "link/serial_error.h"
#include "ports/port_list.h"
#include "ports/ports_dir.h"
#include "ports/published_port.h"
#include "protocol/frame_parser.h"
#include "session/open_hand_port.h"
#include "session/port_texts.h"

namespace quenvaro::ctl {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

void say(std::FILE* to, const std::string& line) {
  std::fprintf(to, "%s\n", line.c_str());
  std::fflush(to);
}

// FILE made anew (O_EXCL unless `force`); null with errno set.
File create(const RecordOptions& o) {
  // With force an existing file is truncated; without it O_EXCL fails with EEXIST if the file
  // appeared after the earlier access check.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (o.force ? O_TRUNC : O_EXCL);
  const int fd = ::open(o.file.c_str(), flags, 0666);
  // errno from open is left for the caller to report.
  if (fd < 0) return {nullptr, std::fclose};
  File file(::fdopen(fd, "w"), std::fclose);
  // No FILE owns the descriptor when fdopen fails, so it is closed here.
  if (!file) ::close(fd);
  return file;
}

int refuse_file(const RecordOptions& o, int error) {
  // EEXIST gets a hint about --force; any other errno gets the system's message for it.
  const std::string why = error == EEXIST
                              ? "exists (--force writes it anew)"
                              : "cannot be written: " + std::generic_category().message(error);
  say(stderr, "hand_ctl: record: " + o.file + " " + why);
  return code(Exit::Usage);
}

// The relay with the console's frames written to `file` as they come.
RelayEnd record_into(std::FILE* file, SerialPort& port, PublishedPty& published,
                     SignalWatch& signals) {
  using Clock = std::chrono::steady_clock;
  // A steady clock keeps the stamps monotonic even if the wall clock is changed during the
  // recording.
  const auto start = Clock::now();
  Recording recording([file](const std::string& line) { say(file, line); });
  FrameParser frames;
  // The tap gets each chunk read from the console's side after it was written to the port, and
  // every frame in one chunk shares that chunk's time.
  RelayEnd end = relay(port, published.pty, signals, [&](ByteView bytes) {
    const auto at = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    frames.feed(bytes, [&](const ParsedFrame& f) {
      // Frames the parser does not judge good are not recorded.
      if (f.kind == ParsedFrame::Kind::Good) recording.frame(f.id, f.payload, at);
    });
  });
  // Writes the keyframe of a drag still open when the relay ended.
  recording.finish();
  return end;
}

}  // namespace

int run_record(const RecordOptions& o, const std::string& requested, const std::string& version,
               SignalWatch& signals) {
  // Refused before the port is opened, made only once it is.
  if (!o.force && ::access(o.file.c_str(), F_OK) == 0) return refuse_file(o, EEXIST);
  std::string port;
  std::unique_ptr<SerialPort> hand;
  try {
    port =
        choose_port(requested, requested.empty() ? ports::list_ports() : std::vector<std::string>{},
                    ports::ports_dir());
    // Opening with the signal watch's descriptor as cancel_fd lets a signal interrupt a hanging
    // open.
    hand = session::open_hand_port(port, PortSettings{.cancel_fd = signals.fd()});
  } catch (const NoPortChoice& e) {
    say(stderr, std::string("hand_ctl: ") + e.what());
    return code(Exit::CannotOpen);
  } catch (const SerialError& e) {
    // A failure caused by a signal exits as that signal, not as a failed open.
    if (const std::optional<int> sig = signals.take()) return exit_after_signal(*sig);
    say(stderr, "hand_ctl: " + session::connect_failed_text(e));
    return code(Exit::CannotOpen);
  }
  const File file = create(o);
  // create leaves errno from open or fdopen for the message.
  if (!file) return refuse_file(o, errno);
  // The header goes first, with the wall-clock time the recording began.
  say(file.get(), record_header(port, version, std::time(nullptr)));
  ports::remove_dead_links(ports::ports_dir());
  RelayEnd end;
  try {
    PublishedPty published(o.name, port);
    say(stdout, "record: " + port + " published as " + published.link.path().string());
    end = record_into(file.get(), *hand, published, signals);
  } catch (const std::runtime_error& e) {
    say(stderr, "hand_ctl: record: " + std::string(e.what()));
    return code(Exit::CannotOpen);
  }
  if (const int* sig = std::get_if<int>(&end)) {
    // SIGINT and SIGTERM are the normal way to stop recording and exit as done; any other signal
    // exits as after that signal.
    return *sig == SIGINT || *sig == SIGTERM ? code(Exit::Done) : exit_after_signal(*sig);
  }
  // Otherwise the relay ended with a text saying why the link was lost.
  say(stderr, "hand_ctl: record: " + port + " lost (" + std::get<std::string>(end) + ")");
  return code(Exit::LinkLost);
}

}  // namespace quenvaro::ctl
