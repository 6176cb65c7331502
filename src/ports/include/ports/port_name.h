// How a port's name is shown: device names are bytes, and may hold a line
// break or bytes that are no UTF-8 (a link anyone with write access to the
// directory can name). Shown, the name stays one line and valid UTF-8; the
// original bytes are what opens the port.
#pragma once

#include <string>
#include <string_view>

namespace quenvaro::ports {

// `name` as valid UTF-8 on one line: control characters escaped (\n, \t,
// \r, \e, \xHH; C1 controls and the Unicode line and paragraph separators
// as \uHHHH) and every byte that is not part of a UTF-8 sequence replaced by
// U+FFFD. A plain name comes back unchanged.
std::string printable_port_name(std::string_view name);

}  // namespace quenvaro::ports
