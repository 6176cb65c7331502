// The lines of a sequence file, read with the system's own calls so that a
// failed read (a directory, /proc/self/mem) is an error with the system's
// reason and never taken for the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace quenvaro::ctl {

// The longest line a sequence may have: a file without line breaks
// (/dev/zero) is refused instead of read into memory.
inline constexpr std::size_t MAX_LINE_BYTES = 65'536;

// "cannot be read (Is a directory)": what went wrong, without the file's name.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file's device and inode: the same file under any of its names.
using FileId = std::pair<std::uint64_t, std::uint64_t>;

class SequenceLines {
 public:
  // The file at `path`; throws ReadError when it cannot be opened.
  static std::unique_ptr<SequenceLines> open(const std::string& path);
  // Standard input, left open.
  static std::unique_ptr<SequenceLines> standard_input();
  // Text already at hand; it has no FileId.
  explicit SequenceLines(std::istream& in);
  ~SequenceLines();
  SequenceLines(const SequenceLines&) = delete;
  SequenceLines& operator=(const SequenceLines&) = delete;

  // The next line without its '\n' (the first without a UTF-8 byte order
  // mark); false at the end. Throws ReadError on a failed read or a line
  // past MAX_LINE_BYTES.
  bool next(std::string& line);

  std::optional<FileId> id() const { return id_; }

 private:
  SequenceLines(int fd, bool owned);
  // Some bytes into `buffer_`; false at the end.
  bool fill();

  int fd_ = -1;
  bool owned_ = false;
  std::istream* stream_ = nullptr;
  std::optional<FileId> id_;
  std::string buffer_;
  std::size_t start_ = 0;  // of the next line in buffer_
  bool ended_ = false;
  bool first_ = true;
};

}  // namespace quenvaro::ctl
