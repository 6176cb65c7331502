// Whether a program's output or an error text holds a phrase: std::string
// has no contains() before C++23.
#pragma once

#include <string>

namespace quenvaro::testing {

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace quenvaro::testing
