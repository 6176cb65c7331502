// The network port against servers played by the test on loopback sockets
// (the I/O seam): connects that fail or cannot complete, raw bytes both
// ways, and RFC 2217 servers that refuse, say nothing, or answer partly.
// ser2net itself is in ser2net_link_test.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <string_view>
#include <thread>

#include "link/network_serial_port.h"
#include "link/open_port.h"
#include "link/response_reader.h"
#include "link/telnet_codec.h"
#include "session/open_hand_port.h"
#include "support/eventually.h"
#include "support/loopback_listener.h"
#include "support/ser2net_process.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using telnet::IAC;

// A listening socket on 127.0.0.1; serve() runs a script on each of the
// first connections in turn in a thread of its own, joined at destruction.
class LoopbackServer {
 public:
  explicit LoopbackServer(int backlog = 4) : listener_(backlog) {}
  ~LoopbackServer() { join(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string url(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(listener_.port());
  }
  int listen_fd() const { return listener_.fd(); }
  // Until the script has ended: what it noted may then be read.
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  // A script gets its accepted connection, which is closed when it is done.
  void serve(std::function<void(int)> script) { serve_each({std::move(script)}); }
  void serve_each(std::vector<std::function<void(int)>> scripts) {
    thread_ = std::thread([this, scripts = std::move(scripts)] {
      for (const auto& script : scripts) {
        pollfd p{listener_.fd(), POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return;
        const int client = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        ++accepted_;
        script(client);
        ::close(client);
      }
    });
  }
  // After join(): how many connections came.
  int accepted() const { return accepted_; }

 private:
  testing::LoopbackListener listener_;
  int accepted_ = 0;
  std::thread thread_;
};

// A client that has given up and closed may miss the rest of a script:
// what it said before closing is what the test checks.
void send_bytes(int fd, const Bytes& bytes) {
  const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (sent < 0 && (errno == EPIPE || errno == ECONNRESET)) return;
  ASSERT_EQ(sent, static_cast<ssize_t>(bytes.size()));
}

// What the client sent within `quiet` of silence after the last of it.
Bytes receive_until_quiet(int fd, std::chrono::milliseconds quiet = 300ms) {
  Bytes got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) return got;
    std::array<std::uint8_t, 1024> buf;  // filled by recv
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) return got;
    got.insert(got.end(), buf.begin(), buf.begin() + n);
  }
}

// What the client sent until `enough` holds of it, it closes or 10 s pass.
Bytes receive_until(int fd, const std::function<bool(const Bytes&)>& enough) {
  Bytes got;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!enough(got) && std::chrono::steady_clock::now() < deadline) {
    const Bytes more = receive_until_quiet(fd, 100ms);
    if (more.empty()) continue;
    got.insert(got.end(), more.begin(), more.end());
  }
  return got;
}

// Until the client closes its end.
void wait_for_close(int fd) {
  std::array<std::uint8_t, 1024> buf;  // filled by recv
  while (::recv(fd, buf.data(), buf.size(), 0) > 0) {
  }
}

bool contains(const Bytes& bytes, const Bytes& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

std::string open_failure_text(const std::string& name) {
  try {
    session::open_hand_port(name, PortSettings{});
  } catch (const SerialError& e) {
    return e.what();
  }
  return "(opened)";
}

TEST(NetworkPort, ARefusedConnectSaysSoWithTheSystemsReason) {
  const int port = testing::free_tcp_port();
  const std::string host_port = "127.0.0.1:" + std::to_string(port);
  const auto refused = [&](const std::string& name) {
    return name + ": 无法连接 " + host_port + " (Connection refused)";
  };
  for (const std::string scheme : {"socket://", "rfc2217://"}) {
    EXPECT_EQ(open_failure_text(scheme + host_port), refused(scheme + host_port));
  }
  EXPECT_EQ(open_failure_text("rfc2217://127.0.0.1"),
            "rfc2217://127.0.0.1: 网络端口应写作 rfc2217://主机:端口 或 socket://主机:端口 "
            "(Invalid argument)");
}

// A listener whose queue is full drops the handshake, as a host that does
// not answer does: the connect gives up on its own bound.
TEST(NetworkPort, AConnectThatCannotCompleteEnds) {
  LoopbackServer server(0);
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
  ASSERT_EQ(::getsockname(server.listen_fd(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), len), 0);
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  const std::string name = server.url("socket");
  EXPECT_EQ(open_failure_text(name),
            name + ": 无法连接 127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) +
                " (Connection timed out)");
  ::close(filler);
}

TEST(NetworkPort, RawBytesGoAsTheyAreAndTheServersCloseIsAHangUp) {
  LoopbackServer server;
  Bytes heard;
  server.serve([&](int client) {
    heard = receive_until_quiet(client);
    send_bytes(client, {0xBB, 0xFF, 0x00, 0xFF});
  });
  const std::unique_ptr<SerialPort> port =
      session::open_hand_port(server.url("socket"), PortSettings{});
  EXPECT_TRUE(port->read(4).empty());  // nothing within the read timeout
  port->write(Bytes{0xAA, 0xFF, 0x00, 0xFF});
  Bytes got;
  for (int i = 0; i < 50 && got.size() < 4; ++i) {
    const Bytes chunk = port->read(4 - got.size());
    got.insert(got.end(), chunk.begin(), chunk.end());
  }
  EXPECT_EQ(got, (Bytes{0xBB, 0xFF, 0x00, 0xFF}));
  pollfd p{port->poll_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);  // the close, seen as readable
  try {
    port->bytes_waiting();
    ADD_FAILURE() << "no hang-up";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()), server.url("socket") + ": 网络连接已被对方关闭");
  }
  port->close();
  server.join();
  EXPECT_EQ(heard, (Bytes{0xAA, 0xFF, 0x00, 0xFF}));
}

// A close that throws away what it had not read sends a reset, not a FIN.
TEST(NetworkPort, AResetIsToldAsAReset) {
  LoopbackServer server;
  server.serve([](int client) {
    receive_until_quiet(client);
    const linger abort{.l_onoff = 1, .l_linger = 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  });
  const std::unique_ptr<SerialPort> port =
      session::open_hand_port(server.url("socket"), PortSettings{});
  port->write(Bytes{0xAA, 0x00, 0x00, 0x00});
  pollfd p{port->poll_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  try {
    port->bytes_waiting();
    ADD_FAILURE() << "no hang-up";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()),
              server.url("socket") + ": 网络连接已断开 (Connection reset by peer)");
  }
}

// A server that stops reading: once the buffers are full, the write gives
// up at its time-out instead of hanging the worker.
TEST(NetworkPort, AWriteNobodyTakesEndsAtTheWriteTimeout) {
  LoopbackServer server;
  // Holds the connection, reading nothing, until the write has given up,
  // however long that takes on a busy machine (gone, the promise ends it too).
  std::promise<void> given_up;
  server.serve([done = given_up.get_future().share()](int) { done.wait_for(60s); });
  const std::unique_ptr<SerialPort> port =
      session::open_hand_port(server.url("socket"), PortSettings{});
  try {
    port->write(Bytes(16 << 20, 0x55));
    ADD_FAILURE() << "16 MiB written to a server that reads nothing";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()),
              server.url("socket") + ": 设备无响应，写入超时 (Connection timed out)");
  }
  given_up.set_value();
}

const Bytes SERVER_AGREES = {IAC, telnet::DO,   44, IAC, telnet::WILL, 0, IAC, telnet::DO, 0,
                             IAC, telnet::WILL, 3,  IAC, telnet::DO,   3};

// Answers each COM-PORT-OPTION setting of the client with `answer` (the
// server's code and value), or not at all when that gives nothing.
void answer_settings(int client, const std::function<Bytes(const Bytes&)>& answer) {
  telnet::Codec codec;
  for (const telnet::Command& c : codec.decode(receive_until_quiet(client)).commands) {
    if (c.kind != telnet::Command::Kind::Subnegotiation || c.payload.empty()) continue;
    const Bytes reply = answer(c.payload);
    if (!reply.empty()) send_bytes(client, telnet::encode_subnegotiation(44, reply));
  }
}

Bytes as_applied(const Bytes& request) {
  Bytes reply = request;
  reply[0] = static_cast<std::uint8_t>(reply[0] + 100);
  return reply;
}

TEST(NetworkPort, Rfc2217ServersThatRefuseOrSayNothingAreNamed) {
  struct Case {
    const char* what;
    std::function<void(int)> script;
    std::string text;  // after "<port>: "
  };
  const std::vector<Case> cases = {
      {"refuses COM-PORT-OPTION",
       [](int client) {
         send_bytes(client, {IAC, telnet::DONT, 44});
         receive_until_quiet(client);
       },
       "对方不是 RFC 2217 串口服务 (Protocol error)"},
      {"a raw server, silent", [](int client) { receive_until_quiet(client, 1500ms); },
       "对方不是 RFC 2217 串口服务 (Protocol error)"},
      {"keeps 9600 baud",
       [](int client) {
         send_bytes(client, SERVER_AGREES);
         answer_settings(client, [](const Bytes& request) {
           return request[0] == 1 ? Bytes{101, 0x00, 0x00, 0x25, 0x80} : as_applied(request);
         });
       },
       "远端串口不接受所需的设置：115200 8N1，无流控 (Invalid argument)"},
  };
  for (const Case& c : cases) {
    LoopbackServer server;
    server.serve(c.script);
    const std::string name = server.url("rfc2217");
    EXPECT_EQ(open_failure_text(name), name + ": " + c.text) << c.what;
  }
}

// What ser2net does for a pseudo-terminal: DTR and RTS go unanswered. The
// data then comes with notifications and escapes among it.
TEST(NetworkPort, Rfc2217OpensWithoutControlAnswersAndStripsTheTelnetLayer) {
  const Bytes frame = {0xAA, IAC, IAC, 0x00, IAC, IAC};
  const Bytes dont_echo = {IAC, telnet::DONT, 1};
  LoopbackServer server;
  Bytes heard;
  std::atomic<bool> heard_both = false;
  server.serve([&](int client) {
    send_bytes(client, SERVER_AGREES);
    answer_settings(client, [](const Bytes& request) {
      return request[0] == 5 ? Bytes{} : as_applied(request);
    });
    send_bytes(client, {0xBB, IAC, telnet::SB, 44, 107, 0x30, IAC, telnet::SE, IAC, IAC, 0x00, IAC,
                        IAC, IAC, telnet::WILL, 1});
    heard = receive_until(
        client, [&](const Bytes& got) { return contains(got, frame) && contains(got, dont_echo); });
    heard_both = true;
    wait_for_close(client);  // a close of ours would fail the client's next look
  });
  const std::unique_ptr<SerialPort> port = open_port(server.url("rfc2217"), PortSettings{});
  Bytes got;
  EXPECT_TRUE(testing::eventually(
      [&] {
        const Bytes chunk = port->read(4 - got.size());
        got.insert(got.end(), chunk.begin(), chunk.end());
        return got.size() >= 4;
      },
      10s));
  EXPECT_EQ(got, (Bytes{0xBB, 0xFF, 0x00, 0xFF}));
  port->write(Bytes{0xAA, 0xFF, 0x00, 0xFF});
  // Each look takes the WILL ECHO, once it has come, and answers it.
  EXPECT_TRUE(testing::eventually(
      [&] {
        port->bytes_waiting();
        return heard_both.load();
      },
      10s));
  port->close();
  server.join();
  EXPECT_TRUE(contains(heard, frame));
  EXPECT_TRUE(contains(heard, dont_echo));
}

// ser2net's negotiation as it sends it to a client it then refuses.
const Bytes SER2NET_OFFER = {IAC, telnet::WILL, 3, IAC, telnet::DO, 3, IAC, telnet::WILL, 1,
                             IAC, telnet::DONT, 1, IAC, telnet::DO, 0, IAC, telnet::WILL, 0,
                             IAC, telnet::DO,   44};

Bytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A server that closes at once is a refusal in its own words; "in use" (as
// ser2net says it while another client has the device, or while it is
// still letting the last one go) is a busy port, asked once more.
TEST(NetworkPort, AServerThatClosesAtOnceIsARefusalInItsOwnWords) {
  using Script = std::function<void(int)>;
  // Says its words and closes at once: cleanly, reading what the client
  // sent until the client closes too, or else with a reset.
  const auto says = [](Bytes preamble, std::string_view text, bool reads = true) -> Script {
    return [preamble = std::move(preamble), text, reads](int client) {
      Bytes bytes = preamble;
      const Bytes words = text_bytes(text);
      bytes.insert(bytes.end(), words.begin(), words.end());
      send_bytes(client, bytes);
      if (!reads) {
        // Closed with the client's replies unread, which is a reset: once
        // they have come, so that the close is never a clean one.
        pollfd replies{client, POLLIN, 0};
        ::poll(&replies, 1, 5000);
        return;
      }
      ::shutdown(client, SHUT_WR);
      receive_until_quiet(client);
    };
  };
  const Script answers_nop = [](int client) {
    receive_until_quiet(client);
    send_bytes(client, {0xBB, 0x00, 0x00, 0x00});
    receive_until_quiet(client);
  };
  struct Case {
    const char* scheme;
    std::vector<Script> scripts;
    int connections;
    std::string text;  // after "<port>: "; "(opened)" when it opened
  };
  const std::string busy = " (Device or resource busy)";
  const std::vector<Case> cases = {
      {"socket",
       {says({}, "Port already in use\r\n"), says({}, "Port already in use\r\n")},
       2,
       "已被其他程序占用（服务端：“Port already in use”）" + busy},
      {"rfc2217",
       {says(SER2NET_OFFER, "Port's device already in use\r\n"),
        says(SER2NET_OFFER, "Port's device already in use\r\n")},
       2,
       "已被其他程序占用（服务端：“Port's device already in use”）" + busy},
      {"socket", {says({}, "Port already in use\r\n"), answers_nop}, 2, "(opened)"},
      {"socket", {says({}, "")}, 1, "网络连接已被对方关闭"},
      {"rfc2217",
       {says(SER2NET_OFFER, "go away\r\n")},
       1,
       "网络连接已被对方关闭（服务端：“go away”）"},
      {"rfc2217",
       {says(SER2NET_OFFER, "go away\r\n", false)},
       1,
       "网络连接已断开（服务端：“go away”） (Connection reset by peer)"},
  };
  for (const Case& c : cases) {
    LoopbackServer server;
    server.serve_each(c.scripts);
    const std::string name = server.url(c.scheme);
    const std::string text = open_failure_text(name);
    EXPECT_EQ(text, c.text == "(opened)" ? c.text : name + ": " + c.text);
    server.join();
    EXPECT_EQ(server.accepted(), c.connections) << text;
  }
}

// Nothing comes of a connect that cannot complete or a negotiation nobody
// answers once the cancel descriptor turns readable: the open ends at once.
TEST(NetworkPort, TheCancelDescriptorEndsAWaitingOpen) {
  LoopbackServer full(0);
  const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API
  ASSERT_EQ(::getsockname(full.listen_fd(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&addr), len), 0);
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  LoopbackServer silent;
  silent.serve([](int client) { receive_until_quiet(client, 2000ms); });

  for (const std::string& name : {full.url("socket"), silent.url("rfc2217")}) {
    std::array<int, 2> pipe_fds{};
    ASSERT_EQ(::pipe(pipe_fds.data()), 0);
    std::thread canceller([&] {
      std::this_thread::sleep_for(200ms);
      EXPECT_EQ(::write(pipe_fds[1], "x", 1), 1);
    });
    PortSettings settings;
    settings.cancel_fd = pipe_fds[0];
    try {
      open_port(name, settings);
      ADD_FAILURE() << name << " opened";
    } catch (const SerialError& e) {
      EXPECT_EQ(e.code(), std::errc::operation_canceled) << e.what();
    }
    canceller.join();
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
  }
  ::close(filler);
}

// A server that floods data and never acknowledges the settings: what is
// kept stays within the data path's bound, in the negotiation as after it.
TEST(NetworkPort, AFloodWhileOpeningKeepsNoMoreThanTheDataPathsBound) {
  for (const char* scheme : {"rfc2217", "socket"}) {
    LoopbackServer server;
    server.serve([scheme](int client) {
      if (std::string_view(scheme) == "rfc2217") send_bytes(client, SERVER_AGREES);
      const Bytes flood(std::size_t{64} * 1024, 0x55);
      const auto until = std::chrono::steady_clock::now() + 1500ms;
      while (std::chrono::steady_clock::now() < until &&
             ::send(client, flood.data(), flood.size(), MSG_NOSIGNAL) > 0) {
      }
    });
    const std::unique_ptr<SerialPort> port = open_port(server.url(scheme), PortSettings{});
    EXPECT_LE(port->bytes_waiting(), NetworkSerialPort::MAX_PENDING) << scheme;
    port->close();
  }
}

// One TCP retransmission puts 200 ms into a response: still one response.
TEST(NetworkPort, AResponseSplitAcrossSegmentsIsStillOneResponse) {
  LoopbackServer server;
  server.serve([](int client) {
    receive_until_quiet(client, 100ms);
    send_bytes(client, {0xBB, 0x01});
    std::this_thread::sleep_for(200ms);
    send_bytes(client, {0x00, 0x01});
    receive_until_quiet(client);
  });
  const std::unique_ptr<SerialPort> port =
      session::open_hand_port(server.url("socket"), PortSettings{});
  pollfd p{port->poll_fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_EQ(read_responses(*port), std::vector<Bytes>{(Bytes{0xBB, 0x01, 0x00, 0x01})});
  port->close();
}

}  // namespace
}  // namespace quenvaro
