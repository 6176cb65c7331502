#include "ctl/json_line.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

namespace quenvaro::ctl {

namespace {

using Json = nlohmann::ordered_json;  // as output.cpp has it, for the unity build

constexpr const char* NOT_A_VALUE = "a string, an integer or an array of integers expected";
constexpr const char* LEADING_ZERO = "an integer with a leading zero";

// The parser reads the line through this, which keeps how far it has read,
// so that a refusal from the handler below can name its column.
class CountingChars {
 public:
  // NOLINTBEGIN(readability-identifier-naming): the standard's names
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;
  // NOLINTEND(readability-identifier-naming)

  CountingChars(const char* at, const char** read) : at_(at), read_(read) {}
  reference operator*() const { return *at_; }
  CountingChars& operator++() {
    *read_ = ++at_;
    return *this;
  }
  bool operator==(const CountingChars& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** read_;
};

struct Phrase {
  std::string_view nlohmann;
  const char* ours;
};

// The parser's complaints about a token, in the tool's words.
constexpr std::array<Phrase, 6> TOKEN_WORDS = {{
    {"invalid string: control character", "a control character in a string"},
    {"invalid string: forbidden character after backslash", "an unknown escape"},
    {"invalid string: '\\u' must be followed by 4 hex digits", "\\u without four hex digits"},
    {"invalid string: surrogate", "a lone surrogate"},
    {"invalid string: missing closing quote", "a string without its closing quote"},
    {"invalid string: ill-formed UTF-8 byte", "a string that is not UTF-8"},
}};

// What the parser was reading when a token did not fit.
constexpr std::array<Phrase, 4> CONTEXT_WORDS = {{
    {"object key", "'\"' expected"},
    {"object separator", "':' expected"},
    {"object", "'}' expected"},
    {"array", "']' expected"},
}};

// Builds the object from the parser's events, refusing every shape but
// the flat one; throws JsonError, as the parser's own errors become.
class FlatObject {
 public:
  FlatObject(std::string_view line, const char* const& read) : line_(line), read_(read) {}

  // The object, once the parser has taken the line. Its lexer ends the
  // input at a NUL byte; nothing may follow the object but spaces.
  JsonObject take() {
    if (line_.find_first_not_of(" \t\r\n", offset(token_from_)) != std::string_view::npos) {
      fail("text after the object");
    }
    return std::move(object_);
  }

  bool null() { refuse_value(); }
  bool boolean(bool /*value*/) { refuse_value(); }
  bool number_integer(Json::number_integer_t value) { return integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) {
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail("an integer out of range");
    }
    return integer(static_cast<std::int64_t>(value));
  }
  // Also an integer too long for a double's exactness, which the parser
  // reads as a fraction.
  bool number_float(Json::number_float_t /*value*/, const Json::string_t& text) {
    if (depth_ == 0) refuse_value();
    fail(text.find_first_of(".eE") != std::string::npos ? "not a whole number"
                                                        : "an integer out of range");
  }
  bool string(Json::string_t& value) {
    if (depth_ != 1 || in_array_) refuse_value();
    object_[key_] = std::move(value);
    return taken(read_, false);
  }
  bool binary(Json::binary_t& /*value*/) { refuse_value(); }
  bool start_object(std::size_t /*size*/) {
    if (depth_ != 0) refuse_value();
    depth_ = 1;
    return taken(read_, true);
  }
  bool key(Json::string_t& key) {
    if (!object_.emplace(key, JsonValue()).second) fail("a key given twice");
    key_ = std::move(key);
    return taken(read_, false);
  }
  bool end_object() { return taken(read_, true); }
  bool start_array(std::size_t /*size*/) {
    if (depth_ != 1 || in_array_) refuse_value();
    in_array_ = true;
    return taken(read_, true);
  }
  bool end_array() {
    in_array_ = false;
    object_[key_] = std::exchange(items_, {});
    return taken(read_, false);
  }
  [[noreturn]] bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                                const nlohmann::detail::exception& error) {
    const Stop stop = stop_of(error.what());
    throw JsonError(
        message(stop.why, stop.why == LEADING_ZERO ? zero_column_ : column(stop.after_separator)));
  }

 private:
  // Why the parser stopped, and whether it may have taken a ',' or ':'
  // since the last token taken.
  struct Stop {
    const char* why;
    bool after_separator;
  };

  bool integer(std::int64_t value) {
    if (depth_ != 1) refuse_value();
    const std::size_t at = column(true);
    if (in_array_) {
      items_.push_back(value);
    } else {
      object_[key_] = value;
    }
    // The parser has read one character past the number, unless at the end.
    taken(read_ == line_.data() + line_.size() ? read_ : read_ - 1, false);
    // It ends a number at a second leading zero, then finds a number where
    // it wants a separator.
    zero_then_digit_ = value == 0 && read_[-1] >= '0' && read_[-1] <= '9';
    zero_column_ = at;
    return true;
  }

  bool taken(const char* end, bool opening) {
    token_from_ = end;
    opened_ = opening;
    zero_then_digit_ = false;
    return true;
  }

  std::size_t offset(const char* at) const { return static_cast<std::size_t>(at - line_.data()); }

  // Where the token the parser stopped at starts, from 1: after the last
  // token taken, spaces and, where the parser may have taken one, a ','
  // or ':'.
  std::size_t column(bool after_separator) const {
    const auto skip_space = [this](std::size_t from) {
      return std::min(line_.find_first_not_of(" \t\r\n", from), line_.size());
    };
    std::size_t at = skip_space(offset(token_from_));
    if (after_separator && !opened_ && at < line_.size() &&
        (line_[at] == ',' || line_[at] == ':')) {
      at = skip_space(at + 1);
    }
    return at + 1;
  }

  [[noreturn]] void refuse_value() const { fail(depth_ == 0 ? "'{' expected" : NOT_A_VALUE); }

  [[noreturn]] void fail(const char* what) const { throw JsonError(message(what, column(true))); }

  // nlohmann's "syntax error while parsing <context> - <detail>", where only
  // the detail's end can hold the line's own text.
  Stop stop_of(std::string_view what) const {
    const std::string_view context_at = "while parsing ";
    const std::size_t context = what.find(context_at);
    const std::size_t dash = what.find(" - ", context);
    if (context == std::string_view::npos || dash == std::string_view::npos) {
      return {NOT_A_VALUE, true};
    }
    const std::size_t where_at = context + context_at.size();
    const std::string_view where = what.substr(where_at, dash - where_at);
    const bool after_separator = where == "object key" || where == "value";
    const std::string_view detail = what.substr(dash + 3);
    if (detail.ends_with("; expected end of input")) return {"text after the object", false};
    for (const Phrase& words : TOKEN_WORDS) {
      if (detail.starts_with(words.nlohmann)) return {words.ours, after_separator};
    }
    if (zero_then_digit_ && detail.starts_with("unexpected number literal")) {
      return {LEADING_ZERO, false};
    }
    for (const Phrase& words : CONTEXT_WORDS) {
      if (where == words.nlohmann) return {words.ours, after_separator};
    }
    return {depth_ == 0 ? "'{' expected" : NOT_A_VALUE, after_separator};
  }

  static std::string message(const std::string& what, std::size_t column) {
    return "not a command object: " + what + " at column " + std::to_string(column);
  }

  std::string_view line_;
  const char* const& read_;                // one past the last character the parser read
  const char* token_from_ = line_.data();  // one past the last token taken
  bool opened_ = true;                     // that token opened or closed the object or array
  JsonObject object_;
  std::string key_;
  std::vector<std::int64_t> items_;
  int depth_ = 0;  // 1 inside the object
  bool in_array_ = false;
  bool zero_then_digit_ = false;  // the last value read: a 0 with a digit behind it
  std::size_t zero_column_ = 0;   // of that 0
};

}  // namespace

JsonObject parse_json_object(std::string_view line) {
  const char* read = line.data();
  FlatObject object(line, read);
  Json::sax_parse(CountingChars(line.data(), &read),
                  CountingChars(line.data() + line.size(), &read), &object);
  return object.take();
}

}  // namespace quenvaro::ctl
