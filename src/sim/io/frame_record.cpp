/*
 * Writes the record lines for received frames. add() writes a frame's hex line, first writing any
 * owed count of noise bytes and suppressed bad frames. After BAD_LINES_IN_A_ROW non-Good frames in
 * a row, later ones are only counted until a Good frame resets the run. write_count() turns the
 * parser's running skipped total into the amount since the last count line.
 */
#include "sim/io/frame_record.h"

#include <cerrno>
#include <system_error>

namespace quenvaro::sim {

namespace {
const char* suffix(ParsedFrame::Kind kind) {
  switch (kind) {
    case ParsedFrame::Kind::Good:
      return "";
    case ParsedFrame::Kind::BadChecksum:
      return "  bad-checksum";
    case ParsedFrame::Kind::Abandoned:
      return "  incomplete";
  }
  // A value outside the enumerators gets no suffix.
  return "";
}
}  // namespace

std::string frame_line(const ParsedFrame& frame) {
  return hex_bytes(frame.raw) + suffix(frame.kind);
}

std::FILE* open_record_file(const std::string& path) {
  if (path.empty()) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    // errno still holds fopen's failure reason here.
    throw std::system_error(errno, std::generic_category(), "cannot open the record file " + path);
  }
  return file;
}

FrameRecord::FrameRecord(const std::string& path, const FrameParser& parser)
    : file_(open_record_file(path)), parser_(parser) {}

FrameRecord::~FrameRecord() {
  // Noise and suppressed frames after the last frame line still get their count on the way out.
  write_count();
  if (file_ != nullptr) std::fclose(file_);
}

bool FrameRecord::add(const ParsedFrame& frame) {
  if (frame.kind == ParsedFrame::Kind::Good) {
    bad_in_a_row_ = 0;
  } else if (++bad_in_a_row_ > BAD_LINES_IN_A_ROW) {
    ++bad_not_written_;
    return false;
  }
  // The count goes first because that noise came before this frame in the stream.
  write_count();
  write(frame_line(frame));
  return true;
}

void FrameRecord::write_count() {
  const std::size_t skipped = parser_.skipped_bytes() - skipped_written_;
  if (skipped == 0 && bad_not_written_ == 0) return;
  std::string line = "skipped " + std::to_string(skipped) + " bytes";
  if (bad_not_written_ > 0) line += ", " + std::to_string(bad_not_written_) + " bad frames";
  // The mark moves on even without a file, so counts never pile up.
  skipped_written_ = parser_.skipped_bytes();
  bad_not_written_ = 0;
  write(line);
}

void FrameRecord::write(const std::string& line) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%s\n", line.c_str());
  std::fflush(file_);  // tests read the file while we run
}

}  // namespace quenvaro::sim
