#include "ctl/json_line.h"

#include <charconv>
#include <utility>

namespace quenvaro::ctl {

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  JsonObject object() {
    expect('{');
    JsonObject result;
    if (skip_space() && peek() == '}') {
      ++at_;
      return end(std::move(result));
    }
    for (;;) {
      skip_space();
      const std::size_t key_at = at_;
      std::string key = string();
      expect(':');
      JsonValue value = value_of();
      if (!result.emplace(std::move(key), std::move(value)).second) {
        fail("a key given twice", key_at);
      }
      skip_space();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      expect('}');
      return end(std::move(result));
    }
  }

 private:
  JsonObject end(JsonObject result) {
    skip_space();
    if (at_ != text_.size()) fail("text after the object", at_);
    return result;
  }

  JsonValue value_of() {
    skip_space();
    switch (peek()) {
      case '"':
        return string();
      case '[':
        return array();
      default:
        return integer();
    }
  }

  std::vector<std::int64_t> array() {
    expect('[');
    std::vector<std::int64_t> items;
    if (skip_space() && peek() == ']') {
      ++at_;
      return items;
    }
    for (;;) {
      skip_space();
      items.push_back(integer());
      skip_space();
      if (peek() == ',') {
        ++at_;
        continue;
      }
      expect(']');
      return items;
    }
  }

  std::int64_t integer() {
    const std::size_t start = at_;
    if (peek() == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    if (at_ == digits) fail("a string, an integer or an array of integers expected", start);
    if (text_[digits] == '0' && at_ - digits > 1) fail("an integer with a leading zero", start);
    if (peek() == '.' || peek() == 'e' || peek() == 'E') fail("not a whole number", start);
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text_.data() + start, text_.data() + at_, value);
    if (ec != std::errc() || ptr != text_.data() + at_) fail("an integer out of range", start);
    return value;
  }

  std::string string() {
    const std::size_t start = at_;
    expect('"');
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) fail("a string without its closing quote", start);
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) fail("a control character in a string", at_ - 1);
      if (c != '\\') {
        out += c;
        continue;
      }
      escape(out);
    }
  }

  void escape(std::string& out) {
    const std::size_t start = at_ - 1;
    const char c = at_ < text_.size() ? text_[at_++] : '\0';
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return;
      case 'b':
        out += '\b';
        return;
      case 'f':
        out += '\f';
        return;
      case 'n':
        out += '\n';
        return;
      case 'r':
        out += '\r';
        return;
      case 't':
        out += '\t';
        return;
      case 'u':
        break;
      default:
        fail("an unknown escape", start);
    }
    std::uint32_t code = hex4(start);
    if (code >= 0xD800 && code < 0xDC00) {
      // A pair of surrogates: one character beyond the first 65536.
      if (text_.substr(at_, 2) != "\\u") fail("a lone surrogate", start);
      at_ += 2;
      const std::uint32_t low = hex4(start);
      if (low < 0xDC00 || low >= 0xE000) fail("a lone surrogate", start);
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code < 0xE000) {
      fail("a lone surrogate", start);
    }
    utf8(code, out);
  }

  std::uint32_t hex4(std::size_t start) {
    std::uint32_t value = 0;
    const std::string_view digits = text_.substr(at_, 4);
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.size() != 4 || ec != std::errc() || ptr != digits.data() + 4) {
      fail("\\u without four hex digits", start);
    }
    at_ += 4;
    return value;
  }

  static void utf8(std::uint32_t code, std::string& out) {
    const auto byte = [&out](std::uint32_t b) { out += static_cast<char>(b); };
    if (code < 0x80) {
      byte(code);
    } else if (code < 0x800) {
      byte(0xC0 | (code >> 6));
      byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      byte(0xE0 | (code >> 12));
      byte(0x80 | ((code >> 6) & 0x3F));
      byte(0x80 | (code & 0x3F));
    } else {
      byte(0xF0 | (code >> 18));
      byte(0x80 | ((code >> 12) & 0x3F));
      byte(0x80 | ((code >> 6) & 0x3F));
      byte(0x80 | (code & 0x3F));
    }
  }

  // True, so that it can lead a condition.
  bool skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) {
      ++at_;
    }
    return true;
  }

  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

  void expect(char c) {
    skip_space();
    if (peek() != c) fail(std::string("'") + c + "' expected", at_);
    ++at_;
  }

  [[noreturn]] static void fail(const std::string& what, std::size_t at) {
    throw JsonError("not a command object: " + what + " at column " + std::to_string(at + 1));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

JsonObject parse_json_object(std::string_view line) { return Reader(line).object(); }

}  // namespace quenvaro::ctl
