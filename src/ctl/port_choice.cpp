#include "ctl/port_choice.h"

namespace quenvaro::ctl {

namespace fs = std::filesystem;

std::string choose_port(const std::string& requested, const std::vector<std::string>& present,
                        const fs::path& ports_dir) {
  if (!requested.empty()) {
    if (requested.find('/') != std::string::npos) return requested;
    const fs::path published = ports_dir / requested;
    std::error_code ec;
    if (fs::is_symlink(published, ec)) return published.string();
    return "/dev/" + requested;
  }
  if (present.size() == 1) return present.front();
  if (present.empty()) throw NoPortChoice("no serial port present; say which with -p PORT");
  std::string text = "several ports present; say which with -p PORT:";
  for (const std::string& port : present) text += "\n  " + port;
  throw NoPortChoice(text);
}

}  // namespace quenvaro::ctl
