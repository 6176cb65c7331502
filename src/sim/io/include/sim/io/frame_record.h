// The lines --record and --verbose give the frames received: one per frame
// in hex ("AA 01 00 01"), a bad frame with "  bad-checksum" or "  incomplete"
// after it, and the bytes that started no frame as a count, "skipped N
// bytes", before the next frame's line. After a few bad frames in a row the
// rest are only counted ("skipped N bytes, K bad frames"), so a flood of
// garbage leaves a few lines a person can read, not a copy of itself.
// Not thread-safe.
#pragma once

#include <cstdio>
#include <string>

#include "protocol/frame_parser.h"

namespace quenvaro::sim {

// Opens a record file for appending (so that a test can keep one file over
// several runs); nullptr when `path` is empty. Throws std::system_error
// naming the file when it cannot be opened.
std::FILE* open_record_file(const std::string& path);

// "AA 01 00 02  bad-checksum": a frame's line.
std::string frame_line(const ParsedFrame& frame);

class FrameRecord {
 public:
  // Appends to `path`, as open_record_file() opens it. The skipped bytes are
  // the parser's count; the parser must outlive the record.
  FrameRecord(const std::string& path, const FrameParser& parser);
  ~FrameRecord();  // writes the count still owed
  FrameRecord(const FrameRecord&) = delete;
  FrameRecord& operator=(const FrameRecord&) = delete;

  // Takes one frame as the parser reports it; false when it is only counted.
  bool add(const ParsedFrame& frame);

 private:
  static constexpr int BAD_LINES_IN_A_ROW = 3;

  void write(const std::string& line);
  void write_count();

  std::FILE* file_ = nullptr;
  const FrameParser& parser_;
  std::size_t skipped_written_ = 0;
  std::size_t bad_not_written_ = 0;
  int bad_in_a_row_ = 0;
};

}  // namespace quenvaro::sim
