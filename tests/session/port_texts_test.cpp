/*
 * Checks session::failure_text, which turns a SerialError into one line. The line starts with the
 * port and a colon, then the operator's words, then the system's reason in parentheses when the
 * code has one. The words come from the error code, refined by the PortFailure detail: the
 * operation, a refusal kind, the processes holding the device, a network address or server text.
 * session::worded gives a SerialError whose what() is that line, keeping the code, port and
 * failure. session::port_list_outdated tells whether the error calls for listing the ports again.
 */
#include "session/port_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvaro {
namespace {

// Builds the code in the generic category; the first test also checks that the system category
// gives the same text.
std::error_code errno_code(int err) { return {err, std::generic_category()}; }

TEST(FailureText, EachErrnoHasTheOperatorsTextThePortAndTheSystemsReason) {
  struct Case {
    int err;
    const char* message;
  };
  const std::vector<Case> cases = {
      {ENOENT, "/dev/ttyUSB0: 设备不存在，可能已拔出 (No such file or directory)"},
      {ENODEV, "/dev/ttyUSB0: 设备不存在，可能已拔出 (No such device)"},
      {ENXIO, "/dev/ttyUSB0: 设备不存在，可能已拔出 (No such device or address)"},
      {EIO, "/dev/ttyUSB0: 读写出错，设备可能已断开 (Input/output error)"},
      {EBUSY, "/dev/ttyUSB0: 已被其他程序占用 (Device or resource busy)"},
      {ETIMEDOUT, "/dev/ttyUSB0: 设备无响应，写入超时 (Connection timed out)"},
      {EACCES, "/dev/ttyUSB0: 权限不足：本用户无权访问此设备 (Permission denied)"},
      {EPERM, "/dev/ttyUSB0: 权限不足：本用户无权访问此设备 (Operation not permitted)"},
      {ENOTTY, "/dev/ttyUSB0: 不是串口设备 (Inappropriate ioctl for device)"},
      {EISDIR, "/dev/ttyUSB0: 不是串口设备 (Is a directory)"},
      {EINVAL, "/dev/ttyUSB0: 串口不支持所需的设置 (Invalid argument)"},
      {EBADF, "/dev/ttyUSB0: 端口已关闭 (Bad file descriptor)"},
      {ECONNRESET, "/dev/ttyUSB0: 网络连接已断开 (Connection reset by peer)"},
      {EPROTO, "/dev/ttyUSB0: 对方不是 RFC 2217 串口服务 (Protocol error)"},
      {EROFS, "/dev/ttyUSB0: 无法写入 (Read-only file system)"},  // not in the table
  };
  for (const Case& c : cases) {
    // Marked as a write, so an errno with no words of its own, such as EROFS, falls back to the
    // write wording.
    const SerialError e(errno_code(c.err), "/dev/ttyUSB0", {.operation = PortOperation::Write});
    EXPECT_EQ(session::failure_text(e), c.message);
    // The system's category says the same errno.
    const SerialError system(std::error_code(c.err, std::system_category()), "/dev/ttyUSB0",
                             {.operation = PortOperation::Write});
    // The same errno in system_category must produce the same text.
    EXPECT_EQ(session::failure_text(system), c.message);
  }
}

// What the text needs beyond the code: what was being done, why a terminal
// was refused, who holds a busy device, the address a connect tried.
TEST(FailureText, TheFailuresDetailAndTheLinksOwnRefusals) {
  struct Case {
    std::error_code code;
    PortFailure failure;
    const char* message;
  };
  using ports::DeviceRefusal;
  const std::string port = "/run/p/hand-sim-7";
  // Link-specific codes have no system reason, so their lines end without parentheses. A newline
  // in a holder's name is shown escaped as \n.
  const std::vector<Case> cases = {
      {LinkErrc::NotABoard, {}, "/run/p/hand-sim-7: 不是本用户的模拟控制板"},
      {LinkErrc::BoardGone, {}, "/run/p/hand-sim-7: 模拟控制板已不在运行"},
      {LinkErrc::DeviceChanged, {}, "/run/p/hand-sim-7: 设备已被更换"},
      {LinkErrc::NotSerial,
       {.refusal = DeviceRefusal::SessionTerminal},
       "/run/p/hand-sim-7: 是正在使用的终端，不是控制板的串口"},
      {LinkErrc::NotSerial,
       {.refusal = DeviceRefusal::KernelConsole},
       "/run/p/hand-sim-7: 是系统控制台，不是控制板的串口"},
      {LinkErrc::NotSerial,
       {.refusal = DeviceRefusal::OtherUsersPty},
       "/run/p/hand-sim-7: 是其他用户的终端，不是控制板的串口"},
      {errno_code(ENOTTY),
       {.refusal = DeviceRefusal::NotSerial},
       "/run/p/hand-sim-7: 不是串口设备 (Inappropriate ioctl for device)"},
      {errno_code(EBUSY),
       {.holders = {{812, "minicom"}, {9, "scr\neen"}}},
       "/run/p/hand-sim-7: 已被其他程序占用（minicom，pid 812；scr\\neen，pid 9） "
       "(Device or resource busy)"},
      {errno_code(EROFS), {}, "/run/p/hand-sim-7: 无法打开 (Read-only file system)"},
      {errno_code(EROFS),
       {.operation = PortOperation::Read},
       "/run/p/hand-sim-7: 无法读取 (Read-only file system)"},
  };
  // Every case uses the same port, so only the code and failure detail vary.
  for (const Case& c : cases) {
    EXPECT_EQ(session::failure_text(SerialError(c.code, port, c.failure)), c.message);
  }
}

// What was asked (the address, its host escaped as port names are), and
// what a server said before it closed: on one line, shortened.
TEST(FailureText, NetworkPortsSayWhatWasAskedAndWhatTheServerSaid) {
  struct Case {
    std::error_code code;
    PortFailure failure;
    std::string message;  // after "rfc2217://robot:4001: "
  };
  using Op = PortOperation;
  // A newline in host_port is escaped. A trailing CR LF is dropped from peer_text. An escape
  // character shows as \e and the invalid byte 0xFF as the UTF-8 replacement character. Text
  // longer than 80 characters is cut to 80 plus an ellipsis.
  const std::vector<Case> cases = {
      {errno_code(ECONNREFUSED),
       {.operation = Op::Connect, .host_port = "robot:4001"},
       "无法连接 robot:4001 (Connection refused)"},
      {errno_code(ECONNREFUSED),
       {.operation = Op::Connect, .host_port = "ro\nbot:4001"},
       "无法连接 ro\\nbot:4001 (Connection refused)"},
      {errno_code(EINVAL),
       {.operation = Op::Address},
       "网络端口应写作 rfc2217://主机:端口 或 socket://主机:端口 (Invalid argument)"},
      {errno_code(EINVAL),
       {.operation = Op::LineSettings},
       "远端串口不接受所需的设置：115200 8N1，无流控 (Invalid argument)"},
      {errno_code(EBUSY),
       {.peer_text = "Port's device already in use\r\n"},
       "已被其他程序占用（服务端：“Port's device already in use”） (Device or resource busy)"},
      {LinkErrc::PeerClosed, {.operation = Op::Read}, "网络连接已被对方关闭"},
      {LinkErrc::PeerClosed,
       {.peer_text = "bye\x1b[2J\xff"},
       "网络连接已被对方关闭（服务端：“bye\\e[2J\xEF\xBF\xBD”）"},
      {LinkErrc::PeerClosed,
       {.peer_text = std::string(100, 'y') + "\r\n"},
       "网络连接已被对方关闭（服务端：“" + std::string(80, 'y') + "…”）"},
  };
  for (const Case& c : cases) {
    // Every result must start with the port followed by a colon and a space.
    EXPECT_EQ(session::failure_text(SerialError(c.code, "rfc2217://robot:4001", c.failure)),
              "rfc2217://robot:4001: " + c.message);
  }
}

TEST(FailureText, AWordedErrorKeepsItsFactsAndLinkWordsNothing) {
  const SerialError fact(errno_code(ENOENT), "/dev/ttyUSB0");
  // A SerialError that has not been worded gives plain "open failed" text, because the operation
  // defaults to Open.
  EXPECT_EQ(std::string(fact.what()), "/dev/ttyUSB0: open failed (No such file or directory)");
  const SerialError told = session::worded(fact);
  EXPECT_EQ(std::string(told.what()),
            "/dev/ttyUSB0: 设备不存在，可能已拔出 (No such file or directory)");
  // worded changes only the text; the code, port and failure detail stay the same.
  EXPECT_EQ(told.code(), fact.code());
  EXPECT_EQ(told.port(), fact.port());
  EXPECT_EQ(told.failure().operation, PortOperation::Open);
}

// Only a name that stood for something else when listed asks for a fresh
// list; the words for that are each program's own.
TEST(FailureText, OnlyAGoneBoardOrAReplacedDeviceOutdatesTheList) {
  const std::string port = "/run/p/hand-sim-7";
  // BoardGone and DeviceChanged return true, even after worded. NotABoard, ENOENT and an exception
  // that is not a SerialError return false.
  EXPECT_TRUE(session::port_list_outdated(SerialError(LinkErrc::BoardGone, port)));
  EXPECT_TRUE(
      session::port_list_outdated(session::worded(SerialError(LinkErrc::DeviceChanged, port))));
  EXPECT_FALSE(session::port_list_outdated(SerialError(LinkErrc::NotABoard, port)));
  EXPECT_FALSE(session::port_list_outdated(SerialError(errno_code(ENOENT), port)));
  EXPECT_FALSE(session::port_list_outdated(std::runtime_error("board gone")));
}

}  // namespace
}  // namespace quenvaro
