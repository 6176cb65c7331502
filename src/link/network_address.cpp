/*
 * Recognises network port names by a case-insensitive scheme prefix and splits them into protocol,
 * host and port. Both public functions go through scheme_of. parse_network_address splits at the
 * last colon, strips an IPv6 address's brackets, and answers any malformed name with nullopt
 * rather than throwing.
 */
#include "link/network_address.h"

#include <algorithm>
#include <array>
#include <charconv>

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

// Lowers ASCII letters only, whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A URL's scheme is case-insensitive: "RFC2217://" is one too.
bool starts_with_scheme(std::string_view name, std::string_view prefix) {
  // The prefixes are stored in lower case, so only the name's characters are lowered.
  return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin(),
                                                    [](char p, char n) { return p == lower(n); });
}

const Scheme* scheme_of(std::string_view name) {
  const auto* found = std::find_if(SCHEMES.begin(), SCHEMES.end(), [name](const Scheme& s) {
    return starts_with_scheme(name, s.prefix);
  });
  return found != SCHEMES.end() ? found : nullptr;
}

// A TCP port, 1 to 65535, in digits only: the resolver would take 69547 as
// 69547 - 65536 and 0 as "any".
bool valid_port(std::string_view s) {
  unsigned value = 0;
  // A sign, a space or trailing text fails here; an overflowing value gives an error. "65536"
  // parses but fails the range check.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size() && value >= 1 && value <= 65535;
}

}  // namespace

bool is_network_port_name(std::string_view name) { return scheme_of(name) != nullptr; }

std::optional<NetworkAddress> parse_network_address(std::string_view name) {
  const Scheme* scheme = scheme_of(name);
  if (scheme == nullptr) return std::nullopt;
  const std::string_view rest = name.substr(scheme->prefix.size());
  // The last colon, so "[::1]:4001" gives host "[::1]" and port "4001".
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, colon);
  const std::string_view port = rest.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets
  }
  if (host.empty() || host.find_first_of("[]/ ") != std::string_view::npos || !valid_port(port)) {
    return std::nullopt;
  }
  // The last field keeps everything after the scheme as written, brackets included.
  return NetworkAddress{scheme->protocol, std::string(host), std::string(port), std::string(rest)};
}

}  // namespace quenvaro
