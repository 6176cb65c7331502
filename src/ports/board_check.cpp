/*
 * Decides whether a link in the ports directory leads to a live simulated board. The checks run in
 * order: the directory is private, the link's name yields a publisher pid, the link points
 * straight at /dev/pts/N, the publisher is alive under the directory's owner, the target is that
 * pty slave, and the publisher holds its master. Each failure is sorted as Gone or NotABoard.
 * is_live_board repeats the stat-based checks so that an open descriptor can later be matched
 * against the board found.
 */
#include "ports/board_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <system_error>

#include "ports/ports_dir.h"
#include "ports/pty_holder.h"
#include "ports/published_port.h"

namespace quenvaro::ports {

namespace fs = std::filesystem;

namespace {

// N of a target spelt exactly "/dev/pts/N".
std::optional<unsigned> pts_number(const std::string& target) {
  constexpr std::string_view prefix = "/dev/pts/";
  // A bare prefix has no number. from_chars then rejects signs and trailing text, so "/dev/pts/3x"
  // and "/dev/pts/../ptmx" give none.
  if (!target.starts_with(prefix) || target.size() == prefix.size()) return std::nullopt;
  const char* first = target.data() + prefix.size();
  const char* last = target.data() + target.size();
  unsigned n = 0;
  const auto [end, err] = std::from_chars(first, last, n);
  if (err != std::errc() || end != last) return std::nullopt;
  return n;
}

bool is_live_board(const struct stat& st, const BoardTerminal& board) {
  const std::optional<unsigned> index = pty_slave_index(st.st_rdev);
  return S_ISCHR(st.st_mode) && index && st.st_rdev == board.rdev && st.st_uid == board.owner &&
         is_process_of(board.publisher, board.owner) && holds_pty_master(board.publisher, *index);
}

BoardCheck refused(BoardProblem problem) { return {std::nullopt, problem}; }

}  // namespace

BoardCheck check_board(const fs::path& link) {
  const fs::path dir = link.parent_path();
  struct stat dir_st {};
  if (why_not_private(dir) || ::lstat(dir.c_str(), &dir_st) != 0)
    return refused(BoardProblem::NotABoard);
  const std::optional<pid_t> publisher = publisher_of(link.filename().string());
  if (!publisher) return refused(BoardProblem::NotABoard);

  struct stat link_st {};
  // Only a missing link counts as Gone; any other failure to stat it is NotABoard.
  if (::lstat(link.c_str(), &link_st) != 0)
    return refused(errno == ENOENT ? BoardProblem::Gone : BoardProblem::NotABoard);
  if (!S_ISLNK(link_st.st_mode)) return refused(BoardProblem::NotABoard);
  std::error_code ec;
  const std::string target = fs::read_symlink(link, ec).string();
  const std::optional<unsigned> number = pts_number(target);
  if (ec || !number) return refused(BoardProblem::NotABoard);
  // A publisher that ended (or whose pid another user's process got since).
  if (!is_process_of(*publisher, dir_st.st_uid)) return refused(BoardProblem::Gone);

  struct stat st {};
  // lstat does not follow a target that is itself a link, so that target is judged as it stands.
  if (::lstat(target.c_str(), &st) != 0) return refused(BoardProblem::Gone);  // its pty closed
  // Only a board's own number: a slave elsewhere or under another name would not match it.
  if (pty_slave_index(st.st_rdev) != number) return refused(BoardProblem::NotABoard);
  // The publisher let go of it: hung up, or the link now names another pty.
  if (!holds_pty_master(*publisher, *number)) return refused(BoardProblem::Gone);
  BoardTerminal board{target, st.st_rdev, dir_st.st_uid, *publisher};
  if (!is_live_board(st, board)) return refused(BoardProblem::NotABoard);
  // The problem field is filled here but means nothing once a board is present.
  return {board, BoardProblem::NotABoard};
}

std::optional<BoardTerminal> board_terminal(const fs::path& link) {
  return check_board(link).board;
}

bool is_board_terminal(int fd, const BoardTerminal& board) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && is_live_board(st, board);
}

std::vector<std::string> list_boards(const fs::path& dir) {
  std::vector<std::string> boards;
  if (why_not_private(dir)) return boards;
  std::error_code ec;
  // Iteration stops at the first directory error, keeping the boards found so far.
  for (fs::directory_iterator entry(dir, ec), end; !ec && entry != end; entry.increment(ec)) {
    if (board_terminal(entry->path())) boards.push_back(entry->path().string());
  }
  return boards;
}

bool is_published(const fs::path& port) {
  std::error_code ec;
  // Both sides are canonicalised so that a path through a link or ".." still matches; any error
  // counts as not published.
  const fs::path dir = fs::weakly_canonical(port.parent_path(), ec);
  if (ec) return false;
  const fs::path ports = fs::weakly_canonical(ports_dir(), ec);
  return !ec && dir == ports;
}

}  // namespace quenvaro::ports
