/*
 * Picks the port to open, either from the name given with -p or from the list of ports present. A
 * name containing '/' is used as it is. A bare name is taken as a published board's symlink in
 * ports_dir, and failing that as a device under /dev. When the name is neither and looks like a
 * board, the error lists the boards that are published. With no name, exactly one present port is
 * required. Each refusal is thrown as NoPortChoice.
 */
#include "ctl/port_choice.h"

#include <algorithm>
#include <system_error>

#include "ports/board_check.h"
#include "ports/port_list.h"
#include "ports/port_name.h"
#include "ports/published_port.h"

namespace quenvaro::ctl {

namespace fs = std::filesystem;

namespace {

// Only each published board's file name is kept, so the names match what -p takes.
std::vector<std::string> published_names(const fs::path& ports_dir) {
  std::vector<std::string> names;
  for (const std::string& board : ports::list_published_ports(ports_dir)) {
    names.push_back(fs::path(board).filename().string());
  }
  return names;
}

[[noreturn]] void no_published_board(const std::string& name,
                                     const std::vector<std::string>& published) {
  std::string text = "no published board named " + ports::printable_port_name(name) +
                     " (is its bridge or simulator running?)";
  text += published.empty() ? "; none is published" : "; published:";
  for (const std::string& board : published) text += "\n  " + ports::printable_port_name(board);
  throw NoPortChoice(text);
}

// Whether a name that is no device was meant as a published board: it has
// a board's form, <prefix>-<pid>, or is the prefix of one published.
bool meant_as_board(const std::string& name, const std::vector<std::string>& published) {
  // For example, "hand-sim" counts as meant for a board when "hand-sim-4242" is published.
  return ports::publisher_of(name) ||
         std::any_of(published.begin(), published.end(),
                     [&](const std::string& board) { return board.starts_with(name + "-"); });
}

std::string named_port(const std::string& name, const fs::path& ports_dir) {
  // Paths and links given with a '/' are passed through unchecked.
  if (name.find('/') != std::string::npos) return name;
  const fs::path published = ports_dir / name;
  std::error_code ec;
  if (fs::is_symlink(published, ec)) {
    // The link of a publisher killed before it could remove it.
    const ports::BoardCheck check = ports::check_board(published);
    // A board reported Gone is refused. A board with any other problem is still returned, so its
    // open reports that problem.
    if (!check.board && check.problem == ports::BoardProblem::Gone) {
      no_published_board(name, published_names(ports_dir));
    }
    return published.string();
  }
  const fs::path device = fs::path("/dev") / name;
  // The board check runs only when /dev has no entry of that name at all. Otherwise the /dev path
  // is returned, even if it is not a device.
  if (fs::symlink_status(device, ec).type() == fs::file_type::not_found) {
    const std::vector<std::string> boards = published_names(ports_dir);
    if (meant_as_board(name, boards)) no_published_board(name, boards);
  }
  return device.string();
}

}  // namespace

std::string choose_port(const std::string& requested, const std::vector<std::string>& present,
                        const fs::path& ports_dir) {
  if (!requested.empty()) return named_port(requested, ports_dir);
  // A single present port is used without any question, and zero or several are refused.
  if (present.size() == 1) return present.front();
  if (present.empty()) throw NoPortChoice("no serial port present; say which with -p PORT");
  std::string text = "several ports present; say which with -p PORT:";
  for (const std::string& port : present) text += "\n  " + port;
  throw NoPortChoice(text);
}

}  // namespace quenvaro::ctl
