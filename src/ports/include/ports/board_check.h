// Whether a published link leads to a simulated board of this user, so
// that the console lists it and opens it, and nothing else (a terminal that
// reused the number of a dead board's pty, another user's terminal,
// /dev/pts/ptmx, a link swapped in between).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenvaro::ports {

// The pseudo-terminal a published link leads to, once every check passed.
struct BoardTerminal {
  std::filesystem::path device;  // /dev/pts/N
  dev_t rdev = 0;
  uid_t owner = 0;
  pid_t publisher = 0;
};

// Why a published link is no board to open: it has gone (its publisher
// ended, its pty hung up or was replaced, the link was removed), or it never
// was this user's board (another user's terminal, /dev/null, a chain of
// links, a name without a pid).
enum class BoardProblem { Gone, NotABoard };

// The board, or why there is none.
struct BoardCheck {
  std::optional<BoardTerminal> board;
  BoardProblem problem = BoardProblem::NotABoard;
};

// The board behind `link` when all of these hold: its directory is private
// (why_not_private); it is a symlink straight to /dev/pts/N (no chain, no
// relative target); /dev/pts/N is a pseudo-terminal slave owned by the
// owner of the directory (this user, for root too); and the process whose
// pid ends the link's name is alive, runs as that user and holds the master
// of /dev/pts/N. Otherwise the problem.
BoardCheck check_board(const std::filesystem::path& link);
// check_board's board alone.
std::optional<BoardTerminal> board_terminal(const std::filesystem::path& link);

// Whether the open descriptor `fd` is still that board: the same device,
// the same owner, its master still held by the publisher. For the check
// between open() and the first change to the terminal.
bool is_board_terminal(int fd, const BoardTerminal& board);

// The links in `dir` that lead to boards (board_terminal), by path, in the
// directory's order; none when `dir` is not private.
std::vector<std::string> list_boards(const std::filesystem::path& dir);

// Whether `port` names an entry of this user's ports directory (ports_dir):
// such a port may be opened only as a board.
bool is_published(const std::filesystem::path& port);

}  // namespace quenvaro::ports
