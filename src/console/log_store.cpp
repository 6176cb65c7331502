#include "console/log_store.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace quenvaro::console {

namespace {

// Big enough that zstd finds the repeats (64 KiB compresses within 5 % of
// 256 KiB on the console's traffic), small enough to decompress in well
// under a millisecond.
constexpr std::size_t CHUNK_BYTES = std::size_t{64} * 1024;
// Decompressed chunks kept: a screenful spans one or two, a screen reader
// walking lines one or two more.
constexpr std::size_t CACHED_CHUNKS = 8;
constexpr int LEVEL = 3;  // zstd's default: some 200 MB/s, 25-fold here
constexpr std::uint64_t TOP_BITS = 0x8080808080808080ULL;  // of each byte in a word

// UTF-16 code units of valid UTF-8: one per sequence, two for a sequence
// of four bytes (a surrogate pair). Counted eight bytes at a time: the
// sequences are the bytes that do not continue one (10xxxxxx), the pairs
// the bytes 11110xxx.
std::uint64_t utf16_units(std::string_view utf8) {
  std::uint64_t units = 0;
  std::size_t i = 0;
  for (; i + 8 <= utf8.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, utf8.data() + i, sizeof word);
    const std::uint64_t continuing = word & ~(word << 1) & TOP_BITS;
    const std::uint64_t four_byte = word & (word << 1) & (word << 2) & (word << 3) & TOP_BITS;
    units += 8U - static_cast<unsigned>(std::popcount(continuing)) +
             static_cast<unsigned>(std::popcount(four_byte));
  }
  for (; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    units += static_cast<std::uint64_t>((byte & 0xC0U) != 0x80U) + (byte >= 0xF0U ? 1U : 0U);
  }
  return units;
}

}  // namespace

// One context each way, reused: creating them per chunk would cost more
// than compressing it.
struct LogStore::Codec {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> compress{ZSTD_createCCtx(), ZSTD_freeCCtx};
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> decompress{ZSTD_createDCtx(), ZSTD_freeDCtx};
  std::string frame;  // room for the chunk being compressed
};

void LogStore::Lines::add(std::string_view line) {
  text.append(line);
  text.push_back('\n');
  byte_starts.push_back(text.size());
  char_starts.push_back(char_starts.back() + utf16_units(line) + 1);
}

LogStore::LogStore() : open_(std::make_unique<Lines>()), codec_(std::make_unique<Codec>()) {
  if (!codec_->compress || !codec_->decompress) throw std::runtime_error("zstd: out of memory");
  open_->text.reserve(CHUNK_BYTES);
}

LogStore::~LogStore() = default;

void LogStore::append(std::string_view line) {
  if (open_->line_count() > 0 && open_->text.size() + line.size() + 1 > CHUNK_BYTES) seal();
  if (line.size() >= CHUNK_BYTES) {
    // A line longer than a chunk is a chunk of its own, compressed from
    // where it is rather than copied first.
    push_sealed(compress({line, "\n"}), line.size() + 1, 1, utf16_units(line) + 1);
    return;
  }
  open_->add(line);
  if (open_->text.size() >= CHUNK_BYTES) seal();
}

std::string LogStore::compress(std::initializer_list<std::string_view> parts) const {
  ZSTD_CCtx* context = codec_->compress.get();
  std::size_t total = 0;
  for (const std::string_view part : parts) total += part.size();
  std::string& frame = codec_->frame;
  frame.resize(std::max(frame.size(), ZSTD_compressBound(total)));
  const auto check = [](std::size_t result) {
    if (ZSTD_isError(result) != 0U) {
      throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(result));
    }
  };
  check(ZSTD_CCtx_reset(context, ZSTD_reset_session_only));
  check(ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, LEVEL));
  check(ZSTD_CCtx_setPledgedSrcSize(context, total));  // sizes the window to the chunk
  ZSTD_outBuffer out{frame.data(), frame.size(), 0};
  std::size_t left = total;
  for (const std::string_view part : parts) {
    ZSTD_inBuffer in{part.data(), part.size(), 0};
    left -= part.size();
    const ZSTD_EndDirective end = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
    std::size_t pending = 0;
    do {  // the output has room for the whole frame, so this ends
      pending = ZSTD_compressStream2(context, &out, &in, end);
      check(pending);
    } while (end == ZSTD_e_end ? pending != 0 : in.pos < in.size);
  }
  return {frame.data(), out.pos};  // a string of exactly its size
}

void LogStore::push_sealed(std::string frame, std::size_t text_bytes, std::size_t lines,
                           std::uint64_t units) {
  compressed_bytes_ += frame.size();
  sealed_.push_back(Sealed{.first_line = open_first_line_,
                           .first_char = open_first_char_,
                           .text_bytes = text_bytes,
                           .frame = std::move(frame)});
  open_first_line_ += lines;
  open_first_char_ += units;
}

void LogStore::seal() {
  push_sealed(compress({open_->text}), open_->text.size(), open_->line_count(),
              open_->char_starts.back());
  // The lines just written are the ones drawn next: they stay decompressed.
  if (cache_.size() == CACHED_CHUNKS) {
    cache_.erase(
        std::min_element(cache_.begin(), cache_.end(),
                         [](const Cached& a, const Cached& b) { return a.used < b.used; }));
  }
  cache_.push_back(Cached{sealed_.size() - 1, ++uses_, std::move(open_)});
  open_ = std::make_unique<Lines>();
  open_->text.reserve(CHUNK_BYTES);
}

const LogStore::Lines& LogStore::decompressed(std::size_t chunk) const {
  const auto hit = std::find_if(cache_.begin(), cache_.end(),
                                [chunk](const Cached& c) { return c.chunk == chunk; });
  if (hit != cache_.end()) {
    hit->used = ++uses_;
    return *hit->lines;
  }
  const Sealed& sealed = sealed_[chunk];
  auto lines = std::make_unique<Lines>();
  lines->text.resize(sealed.text_bytes);
  const std::size_t size =
      ZSTD_decompressDCtx(codec_->decompress.get(), lines->text.data(), lines->text.size(),
                          sealed.frame.data(), sealed.frame.size());
  if (ZSTD_isError(size) != 0U || size != sealed.text_bytes) {
    throw std::runtime_error("zstd: a log chunk does not decompress");
  }
  // Rebuild the line starts from the text: every line ends with '\n'.
  const std::string_view text = lines->text;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\n', from);
    lines->byte_starts.push_back(end + 1);
    lines->char_starts.push_back(lines->char_starts.back() +
                                 utf16_units(text.substr(from, end - from)) + 1);
    from = end + 1;
  }
  if (cache_.size() < CACHED_CHUNKS) {
    cache_.push_back(Cached{chunk, ++uses_, std::move(lines)});
    return *cache_.back().lines;
  }
  Cached& oldest =
      *std::min_element(cache_.begin(), cache_.end(),
                        [](const Cached& a, const Cached& b) { return a.used < b.used; });
  oldest = Cached{chunk, ++uses_, std::move(lines)};
  return *oldest.lines;
}

LogStore::Located LogStore::located(std::size_t chunk) const {
  return {&decompressed(chunk), sealed_[chunk].first_line, sealed_[chunk].first_char};
}

LogStore::Located LogStore::chunk_of_line(std::size_t index) const {
  if (index >= open_first_line_) return {open_.get(), open_first_line_, open_first_char_};
  const auto after = std::upper_bound(
      sealed_.begin(), sealed_.end(), index,
      [](std::size_t line, const Sealed& sealed) { return line < sealed.first_line; });
  return located(static_cast<std::size_t>(after - sealed_.begin()) - 1);
}

LogStore::Located LogStore::chunk_of_offset(std::uint64_t offset) const {
  if (offset >= open_first_char_ && open_->line_count() > 0) {
    return {open_.get(), open_first_line_, open_first_char_};
  }
  const auto after = std::upper_bound(
      sealed_.begin(), sealed_.end(), offset,
      [](std::uint64_t at, const Sealed& sealed) { return at < sealed.first_char; });
  return located(static_cast<std::size_t>(after - sealed_.begin()) - 1);
}

std::string_view LogStore::line(std::size_t index) const {
  const Located chunk = chunk_of_line(index);
  const std::size_t i = index - chunk.first_line;
  const std::size_t from = chunk.lines->byte_starts[i];
  return std::string_view(chunk.lines->text)
      .substr(from, chunk.lines->byte_starts[i + 1] - 1 - from);
}

std::uint64_t LogStore::characters() const {
  const std::uint64_t with_newlines = open_first_char_ + open_->char_starts.back();
  return with_newlines == 0 ? 0 : with_newlines - 1;  // no '\n' after the last line
}

std::uint64_t LogStore::line_start(std::size_t index) const {
  const Located chunk = chunk_of_line(index);
  return chunk.first_char + chunk.lines->char_starts[index - chunk.first_line];
}

std::uint64_t LogStore::line_length(std::size_t index) const {
  const Located chunk = chunk_of_line(index);
  const std::size_t i = index - chunk.first_line;
  return chunk.lines->char_starts[i + 1] - chunk.lines->char_starts[i] - 1;
}

std::size_t LogStore::line_at(std::uint64_t offset) const {
  if (offset >= characters()) return size() - 1;
  const Located chunk = chunk_of_offset(offset);
  const auto& starts = chunk.lines->char_starts;
  const auto after = std::upper_bound(starts.begin(), starts.end(), offset - chunk.first_char);
  return chunk.first_line + static_cast<std::size_t>(after - starts.begin()) - 1;
}

}  // namespace quenvaro::console
