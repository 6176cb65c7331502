// The one JSON shape hand_ctl's session reads: a flat object per line whose
// values are strings, integers or arrays of integers. Anything else (nesting,
// fractions, true/false/null, a key given twice, text after the object) is
// refused: a rig's typo should fail loudly, not be half understood.
// Read by nlohmann's parser event by event, so that a key given twice (its
// objects keep the last) and a wrong shape are refused where they stand.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quenvaro::ctl {

using JsonValue = std::variant<std::string, std::int64_t, std::vector<std::int64_t>>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

// Why a line is not such an object, with the column (from 1) where the
// token it went wrong at starts (a string's for what is wrong inside it).
class JsonError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Parses one line (no newline in it). Throws JsonError.
JsonObject parse_json_object(std::string_view line);

}  // namespace quenvaro::ctl
