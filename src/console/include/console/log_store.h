// The log's lines, never trimmed, kept as compactly as their text allows.
// Lines are only ever appended.
//
// Lines go into an open chunk of UTF-8 text. A full chunk (64 KiB) is
// sealed: compressed with zstd (a log's lines repeat each other, so a chunk
// shrinks some 25-fold) and kept with the number of its first line and the
// offset of its first character. Reading a line of a sealed chunk
// decompresses that chunk into a small cache of recent chunks, so drawing
// the lines on screen or walking a few lines back costs one decompression
// per chunk, not one per line; what is kept per line is its share of the
// compressed text, about 2 bytes for the console's traffic.
//
// Offsets count UTF-16 code units (what Qt and screen readers count) into
// the text of all lines joined by '\n', in 64 bits, so they never wrap. They
// are running sums at two levels: every chunk keeps the offset of its first
// line, so an offset finds its chunk by binary search, and a chunk in the
// cache keeps the offsets of its lines, rebuilt when it is decompressed.
//
// GUI thread only (or any one thread): reading fills the cache, so not even
// the const calls may run concurrently. A string_view from line() is valid
// until the next call on the store. Failure is only out of memory:
// std::bad_alloc, or std::runtime_error from zstd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quenvaro::console {

class LogStore {
 public:
  LogStore();
  ~LogStore();
  LogStore(const LogStore&) = delete;
  LogStore& operator=(const LogStore&) = delete;

  void append(std::string_view line);  // valid UTF-8 holding no '\n'; any length
  std::size_t size() const { return open_first_line_ + open_->line_count(); }
  bool empty() const { return size() == 0; }
  std::string_view line(std::size_t index) const;  // index < size()

  // Of the lines joined by '\n', in UTF-16 code units.
  std::uint64_t characters() const;
  std::uint64_t line_start(std::size_t index) const;   // index < size()
  std::uint64_t line_length(std::size_t index) const;  // without its '\n'
  // The line holding `offset`, the '\n' after a line belonging to it; the
  // last line for offsets past the end. Not empty().
  std::size_t line_at(std::uint64_t offset) const;

  // Bytes of compressed text kept, and chunks sealed: for benchmarks.
  std::size_t compressed_bytes() const { return compressed_bytes_; }
  std::size_t sealed_chunks() const { return sealed_.size(); }

 private:
  // A chunk's lines as text, each line ended by '\n', with where each line
  // starts in bytes and in UTF-16 units (from the chunk's first line), and
  // one more entry for the end.
  struct Lines {
    std::string text;
    std::vector<std::size_t> byte_starts{0};
    std::vector<std::uint64_t> char_starts{0};
    std::size_t line_count() const { return byte_starts.size() - 1; }
    void add(std::string_view line);
  };
  struct Sealed {
    std::size_t first_line;
    std::uint64_t first_char;
    std::size_t text_bytes;
    std::string frame;  // zstd's
  };
  // A chunk's lines and where the chunk begins in lines and characters.
  struct Located {
    const Lines* lines;
    std::size_t first_line;
    std::uint64_t first_char;
  };
  struct Cached {
    std::size_t chunk;
    std::uint64_t used;  // for evicting the least recently used
    std::unique_ptr<Lines> lines;
  };
  struct Codec;

  // One zstd frame of the parts, one after the other.
  std::string compress(std::initializer_list<std::string_view> parts) const;
  void push_sealed(std::string frame, std::size_t text_bytes, std::size_t lines,
                   std::uint64_t units);
  void seal();
  Located chunk_of_line(std::size_t index) const;
  Located chunk_of_offset(std::uint64_t offset) const;
  Located located(std::size_t chunk) const;  // a sealed chunk, from the cache
  const Lines& decompressed(std::size_t chunk) const;

  std::vector<Sealed> sealed_;
  std::unique_ptr<Lines> open_;
  std::size_t open_first_line_ = 0;
  std::uint64_t open_first_char_ = 0;
  std::size_t compressed_bytes_ = 0;
  std::unique_ptr<Codec> codec_;
  mutable std::vector<Cached> cache_;
  mutable std::uint64_t uses_ = 0;
};

}  // namespace quenvaro::console
