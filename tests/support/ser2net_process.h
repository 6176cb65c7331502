// ser2net as a child process serving one serial device (a pseudo-terminal
// here) on 127.0.0.1 only, in both ways a hand on another machine is
// reached: raw TCP and telnet with RFC 2217. For tests and benchmarks of the
// network port against the real server, not a stand-in.
#pragma once

#include <filesystem>
#include <string>

#include "support/subprocess.h"

namespace quenvaro::testing {

// The configuration: `device` served at 115200 8N1 without modem control,
// raw on `raw_port`, RFC 2217 on `rfc2217_port`, listening on 127.0.0.1,
// each byte passed on as soon as it came.
std::string ser2net_config(const std::string& device, int raw_port, int rfc2217_port);

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int free_tcp_port();

class Ser2netProcess {
 public:
  // Writes the configuration into `dir`, starts `ser2net -n -u -c FILE` and
  // waits (up to 20 s) until it listens on both ports: `raw_port` and
  // `rfc2217_port`, free ones when 0 (a restart passes the old ones). Throws
  // std::runtime_error when ser2net is not installed (scripts/setup
  // installs it) or does not come up.
  Ser2netProcess(const std::filesystem::path& dir, const std::string& device, int raw_port = 0,
                 int rfc2217_port = 0);
  // Killed, if still running, when destroyed.

  std::string raw_url() const;      // socket://127.0.0.1:PORT
  std::string rfc2217_url() const;  // rfc2217://127.0.0.1:PORT
  int raw_port() const { return raw_port_; }
  int rfc2217_port() const { return rfc2217_port_; }
  // SIGKILL and wait: the server vanishes as on a crash; the kernel closes
  // its connections.
  void kill();

 private:
  int raw_port_ = 0;
  int rfc2217_port_ = 0;
  Subprocess process_;
};

}  // namespace quenvaro::testing
