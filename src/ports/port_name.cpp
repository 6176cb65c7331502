/*
 * Turns raw device-name bytes into one printable UTF-8 line in a single left-to-right pass. ASCII
 * is handled byte by byte. Each byte at 0x80 or above starts a trial decode. A well-formed
 * sequence is copied, or escaped when it would break the line, while a byte that starts none
 * becomes U+FFFD and the pass moves on by one byte.
 */
#include "ports/port_name.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace quenvaro::ports {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

std::string hex_escape(const char* format, unsigned value) {
  std::array<char, 16> buffer{};
  std::snprintf(buffer.data(), buffer.size(), format, value);
  return buffer.data();
}

std::string escaped_control(unsigned char c) {
  switch (c) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case 0x1B:
      return "\\e";
    default:
      // Covers the remaining C0 controls and DEL: 0x01 becomes "\x01", 0x7F becomes "\x7F".
      return hex_escape("\\x%02X", c);
  }
}

// The length of the well-formed UTF-8 sequence at the start of `s` and its
// code point; length 0 when the first byte starts none.
std::pair<std::size_t, char32_t> decode(std::string_view s) {
  // Callers pass a non-empty view whose first byte is 0x80 or above.
  const auto b0 = static_cast<unsigned char>(s[0]);
  // Lead byte range, sequence length, payload bits of the lead, smallest code point.
  struct Lead {
    unsigned char first, last;
    std::size_t length;
    unsigned char mask;
    char32_t min;
  };
  // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF appear as no lead, so they yield length 0: continuations,
  // or leads that could only start overlong or out-of-range forms.
  static constexpr std::array<Lead, 3> leads = {{
      {0xC2, 0xDF, 2, 0x1F, 0x80},
      {0xE0, 0xEF, 3, 0x0F, 0x800},
      {0xF0, 0xF4, 4, 0x07, 0x10000},
  }};
  const Lead* lead = nullptr;
  for (const Lead& l : leads) {
    if (b0 >= l.first && b0 <= l.last) lead = &l;
  }
  if (lead == nullptr) return {0, 0};
  const std::size_t length = lead->length;
  const char32_t min = lead->min;
  char32_t cp = b0 & lead->mask;
  if (s.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    // E2 80 A8 decodes as 0x2, then (0x2<<6)|0x00 = 0x80, then (0x80<<6)|0x28 = 0x2028, the line
    // separator.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
  if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {0, 0};
  return {length, cp};
}

bool is_line_breaking(char32_t cp) {
  // Code points 0x80 to 0x9F are the C1 controls, encoded as C2 80 to C2 9F.
  return (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

}  // namespace

std::string printable_port_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  while (!name.empty()) {
    const auto c = static_cast<unsigned char>(name[0]);
    // DEL (0x7F) is escaped along with the C0 range.
    if (c < 0x20 || c == 0x7F) {
      shown += escaped_control(c);
      name.remove_prefix(1);
      continue;
    }
    if (c < 0x80) {
      shown += static_cast<char>(c);
      name.remove_prefix(1);
      continue;
    }
    const auto [length, cp] = decode(name);
    if (length == 0) {
      shown += REPLACEMENT;
      // Advancing one byte lets the next byte be judged afresh: "\xC3(" becomes U+FFFD followed by
      // "(".
      name.remove_prefix(1);
    } else if (is_line_breaking(cp)) {
      shown += hex_escape("\\u%04X", static_cast<unsigned>(cp));
      name.remove_prefix(length);
    } else {
      shown += name.substr(0, length);
      name.remove_prefix(length);
    }
  }
  return shown;
}

}  // namespace quenvaro::ports
