/*
 * Reads text one line at a time from a file descriptor or a std::istream, growing an internal
 * buffer in 16 KiB chunks until a newline turns up. next() searches from start_, drops consumed
 * bytes before each fill, and keeps the end of input in ended_ so that a last line without its
 * '\n' is still returned. A line longer than MAX_LINE_BYTES raises ReadError, and a UTF-8 byte
 * order mark is stripped from the first line only. A descriptor from open() is closed on
 * destruction; standard input is left open.
 */
#include "ctl/sequence_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

namespace quenvaro::ctl {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::size_t CHUNK = 16'384;

ReadError too_long() {
  return ReadError("the line is longer than " + std::to_string(MAX_LINE_BYTES) + " bytes");
}

ReadError system_error(int err) {
  return ReadError("cannot be read (" + std::error_code(err, std::generic_category()).message() +
                   ")");
}

}  // namespace

std::unique_ptr<SequenceLines> SequenceLines::standard_input() {
  return std::unique_ptr<SequenceLines>(new SequenceLines(STDIN_FILENO, false));
}

std::unique_ptr<SequenceLines> SequenceLines::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw system_error(errno);
  return std::unique_ptr<SequenceLines>(new SequenceLines(fd, true));
}

// If fstat fails, id_ keeps its default value.
SequenceLines::SequenceLines(int fd, bool owned) : fd_(fd), owned_(owned) {
  struct stat st {};
  if (::fstat(fd_, &st) == 0) id_ = FileId(st.st_dev, st.st_ino);
}

SequenceLines::SequenceLines(std::istream& in) : stream_(&in) {}

SequenceLines::~SequenceLines() {
  if (owned_) ::close(fd_);
}

// Appends up to CHUNK bytes to buffer_ and returns false only when the read brought nothing, which
// next() takes as end of input.
bool SequenceLines::fill() {
  std::array<char, CHUNK> chunk{};
  if (stream_ != nullptr) {
    stream_->read(chunk.data(), chunk.size());
    // A short read sets eof or fail, which is normal at the end; only bad() counts as an error.
    if (stream_->bad()) throw ReadError("cannot be read");
    buffer_.append(chunk.data(), static_cast<std::size_t>(stream_->gcount()));
    return stream_->gcount() > 0;
  }
  // A read interrupted by a signal (EINTR) is retried instead of being reported.
  for (;;) {
    const ssize_t n = ::read(fd_, chunk.data(), chunk.size());
    if (n >= 0) {
      buffer_.append(chunk.data(), static_cast<std::size_t>(n));
      return n > 0;
    }
    if (errno != EINTR) throw system_error(errno);
  }
}

bool SequenceLines::next(std::string& line) {
  std::size_t end = buffer_.find('\n', start_);
  while (end == std::string::npos && !ended_) {
    // The unfinished tail from start_ already exceeds the limit, so reading more for it would only
    // grow the buffer.
    if (buffer_.size() - start_ > MAX_LINE_BYTES) {
      throw too_long();
    }
    // Moving the unread tail to the front keeps buffer_ from holding every line read so far.
    buffer_.erase(0, start_);
    start_ = 0;
    // Only the bytes about to be appended can hold the newline, so the search resumes at the old
    // size.
    const std::size_t searched = buffer_.size();
    ended_ = !fill();
    end = buffer_.find('\n', searched);
  }
  if (end == std::string::npos) {
    // Input that ended right after a newline leaves nothing, so no empty extra line is produced.
    if (start_ == buffer_.size()) return false;
    end = buffer_.size();  // the last line, without its '\n'
  }
  if (end - start_ > MAX_LINE_BYTES) {
    throw too_long();
  }
  line.assign(buffer_, start_, end - start_);
  // With a last line lacking '\n', end equals size and end + 1 would pass it; min keeps start_ at
  // size.
  start_ = std::min(end + 1, buffer_.size());
  if (first_ && line.starts_with(BYTE_ORDER_MARK)) line.erase(0, BYTE_ORDER_MARK.size());
  first_ = false;
  return true;
}

}  // namespace quenvaro::ctl
