#include "support/ser2net_process.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "support/eventually.h"

namespace quenvaro::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Not always on a user's PATH: it lives in sbin.
std::string find_ser2net() {
  std::vector<fs::path> dirs = {"/usr/sbin", "/usr/local/sbin", "/sbin"};
  if (const char* path = std::getenv("PATH")) {
    std::string rest = path;
    for (std::size_t colon; (colon = rest.find(':')) != std::string::npos;
         rest.erase(0, colon + 1)) {
      dirs.emplace_back(rest.substr(0, colon));
    }
    dirs.emplace_back(rest);
  }
  for (const fs::path& dir : dirs) {
    const fs::path candidate = dir / "ser2net";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  throw std::runtime_error("ser2net is not installed (scripts/setup installs it)");
}

// Whether something listens on 127.0.0.1:port, from the kernel's table
// rather than by connecting (a connect would make ser2net open the device).
bool listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::array<char, 32> wanted{};
  std::snprintf(wanted.data(), wanted.size(), "0100007F:%04X", port);
  for (std::string line; std::getline(table, line);) {
    // "sl local_address rem_address st ...": state 0A is LISTEN.
    const std::size_t local = line.find(wanted.data());
    if (local != std::string::npos && line.find(" 0A ", local) == local + 27) return true;
  }
  return false;
}

}  // namespace

std::string ser2net_config(const std::string& device, int raw_port, int rfc2217_port) {
  // chardelay off: ser2net would otherwise hold each response back for at
  // least a millisecond, waiting for more bytes to send with it.
  const std::string connector = "  connector: serialdev," + device +
                                ",115200n81,local\n"
                                "  options:\n"
                                "    chardelay: false\n";
  return "connection: &hand_raw\n"
         "  accepter: tcp,127.0.0.1," +
         std::to_string(raw_port) + "\n" + connector +
         "connection: &hand_rfc2217\n"
         "  accepter: telnet(rfc2217),tcp,127.0.0.1," +
         std::to_string(rfc2217_port) + "\n" + connector;
}

int free_tcp_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  ::close(fd);
  if (!ok) throw std::runtime_error("no free TCP port on 127.0.0.1");
  return ntohs(addr.sin_port);
}

namespace {
// -n: in the foreground; -u: no UUCP lock files in the system's lock directory.
// Its complaints about mDNS and the like are not the test's business.
Subprocess start_ser2net(const fs::path& dir, const std::string& device, int raw_port,
                         int rfc2217_port) {
  const std::string binary = find_ser2net();
  const fs::path config = dir / "ser2net.yaml";
  std::ofstream(config) << ser2net_config(device, raw_port, rfc2217_port);
  return Subprocess({binary, "-n", "-u", "-c", config.string()},
                    {.out = Stream::null(), .err = Stream::to_file(dir / "ser2net.log")});
}
}  // namespace

Ser2netProcess::Ser2netProcess(const fs::path& dir, const std::string& device, int raw_port,
                               int rfc2217_port)
    : raw_port_(raw_port != 0 ? raw_port : free_tcp_port()),
      rfc2217_port_(rfc2217_port != 0 ? rfc2217_port : free_tcp_port()),
      process_(start_ser2net(dir, device, raw_port_, rfc2217_port_)) {
  const bool up = eventually(
      [&] { return (listening(raw_port_) && listening(rfc2217_port_)) || process_.wait(0ms); },
      20s);
  if (up && !process_.reaped()) return;
  std::ifstream log(dir / "ser2net.log");
  const std::string said((std::istreambuf_iterator<char>(log)), {});
  kill();
  throw std::runtime_error("ser2net did not come up: " + said);
}

void Ser2netProcess::kill() { process_.kill(); }

std::string Ser2netProcess::raw_url() const {
  return "socket://127.0.0.1:" + std::to_string(raw_port_);
}

std::string Ser2netProcess::rfc2217_url() const {
  return "rfc2217://127.0.0.1:" + std::to_string(rfc2217_port_);
}

}  // namespace quenvaro::testing
