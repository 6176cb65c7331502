// The real console next to a headless hand_sim: the simulator publishes its
// port in a private runtime directory, the console finds it through its own
// port listing, and both sides keep a record the tests compare line by line.
#pragma once

#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "support/sim_process.h"

namespace e2e {

class SimConsole {
 public:
  explicit SimConsole(std::vector<std::string> sim_args = {});
  ~SimConsole();

  // Starts a (new) simulator; the console sees it after "刷新".
  void start_sim(std::vector<std::string> sim_args = {});
  void kill_sim();
  // Presses "刷新", picks the simulator's port and presses "连接"; true once
  // the simulator has received the NOP frame.
  bool connect();

  // The simulator's records: frames it received, responses it put on the line.
  std::vector<std::string> frames_received() const;
  std::vector<std::string> responses_sent() const;
  // The console's log, by kind of line, without time stamps.
  QStringList sent_lines() const;      // "发送: ..."
  QStringList response_lines() const;  // "响应: ..." and "响应校验错误: ..."
  // Waits until the console has shown every response the simulator sent and
  // nothing more has come for a while; false on time-out.
  bool settle(int timeout_ms);

  std::string port;
  quenvaro::testing::TempDir runtime;
  std::unique_ptr<quenvaro::testing::SimProcess> sim;
  std::unique_ptr<console_test::Console> console;
};

// One more simulator beside the console's, publishing in `runtime` and
// recording the frames it receives in <tag>-received.txt.
struct Hand {
  Hand(const std::filesystem::path& runtime, const std::string& tag);
  std::vector<std::string> frames() const;

  std::filesystem::path record;
  quenvaro::testing::SimProcess sim;
  std::string port;  // what it published
};

// The log line the console owes a response as it went on the line.
QString expected_response_line(const std::string& response_hex);
QStringList expected_response_lines(const std::vector<std::string>& responses_hex);
// "发送: " lines for frames, in order.
QStringList sent_lines_for(const std::vector<std::string>& frames_hex);

}  // namespace e2e
