#include "link/network_address.h"

#include <algorithm>
#include <array>

namespace quenvaro {

namespace {

struct Scheme {
  std::string_view prefix;
  NetworkAddress::Protocol protocol;
};

constexpr std::array<Scheme, 2> SCHEMES = {{
    {"rfc2217://", NetworkAddress::Protocol::Rfc2217},
    {"socket://", NetworkAddress::Protocol::Raw},
}};

const Scheme* scheme_of(std::string_view name) {
  const auto* found = std::find_if(SCHEMES.begin(), SCHEMES.end(),
                                   [name](const Scheme& s) { return name.starts_with(s.prefix); });
  return found != SCHEMES.end() ? found : nullptr;
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.size() <= 5 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool is_network_port_name(std::string_view name) { return scheme_of(name) != nullptr; }

std::optional<NetworkAddress> parse_network_address(std::string_view name) {
  const Scheme* scheme = scheme_of(name);
  if (scheme == nullptr) return std::nullopt;
  const std::string_view rest = name.substr(scheme->prefix.size());
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, colon);
  const std::string_view port = rest.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets
  }
  if (host.empty() || host.find_first_of("[]/ ") != std::string_view::npos || !all_digits(port)) {
    return std::nullopt;
  }
  return NetworkAddress{scheme->protocol, std::string(host), std::string(port), std::string(rest)};
}

}  // namespace quenvaro
