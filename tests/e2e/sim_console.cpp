/*
 * Runs a headless hand_sim beside the real console in a private runtime directory and compares
 * what each side recorded. The constructor points XDG_RUNTIME_DIR at that directory, starts the
 * simulator writing received frames to received.txt and its responses to sent.txt, and only then
 * builds the console from the port listing. connect() drives the console's own controls to the
 * simulator's port. sent_lines and response_lines filter the console's log by prefix, so tests can
 * hold them against lines built from those two files.
 */
#include "sim_console.h"
#include "support/built_programs.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <cstdlib>

#include "ports/port_list.h"

namespace e2e {

namespace {

std::vector<std::string> listed_ports() { return quenvaro::ports::list_ports(); }

// Keeps each line at most once, in log order, even when several prefixes match it.
QStringList lines_starting(const QStringList& lines, const QStringList& prefixes) {
  QStringList out;
  for (const QString& line : lines) {
    for (const QString& prefix : prefixes) {
      if (line.startsWith(prefix)) {
        out << line;
        break;
      }
    }
  }
  return out;
}

}  // namespace

SimConsole::SimConsole(std::vector<std::string> sim_args) {
  // The console's own listing looks here for published ports. Set before
  // the console (and its worker thread) exists.
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  start_sim(std::move(sim_args));
  console = std::make_unique<console_test::Console>(listed_ports());
}

SimConsole::~SimConsole() {
  console.reset();  // before the simulator: no write errors while closing
  // sim is null once kill_sim has run.
  if (sim) sim->stop(SIGTERM);
}

void SimConsole::start_sim(std::vector<std::string> sim_args) {
  sim_args.insert(sim_args.end(), {"--record", (runtime.path() / "received.txt").string(),
                                   "--record-sent", (runtime.path() / "sent.txt").string()});
  sim = std::make_unique<quenvaro::testing::SimProcess>(quenvaro::testing::hand_sim_path(),
                                                        runtime.path(), sim_args);
  // The simulator's first output line is the port it published.
  port = sim->first_line();
}

void SimConsole::kill_sim() {
  sim->stop(SIGKILL);
  sim.reset();
}

bool SimConsole::connect() {
  // Re-read so that a simulator started by start_sim after construction is in the list that 刷新
  // loads.
  console->ports = listed_ports();
  console->find<QPushButton>(QStringLiteral("refresh_btn"))->click();
  auto* ports = console->find<QComboBox>(QStringLiteral("port_cb"));
  const int index = ports->findText(QString::fromStdString(port));
  if (index < 0) return false;
  ports->setCurrentIndex(index);
  // Only a NOP recorded after this count ends the wait, so one left over from an earlier
  // connection cannot.
  const std::size_t before = frames_received().size();
  console->find<QPushButton>(QStringLiteral("connect_btn"))->click();
  return QTest::qWaitFor(
      [&] {
        const auto frames = frames_received();
        return frames.size() > before && frames.back() == "AA 00 00 00";
      },
      5000);
}

std::vector<std::string> SimConsole::frames_received() const {
  return quenvaro::testing::read_lines(runtime.path() / "received.txt");
}

std::vector<std::string> SimConsole::responses_sent() const {
  return quenvaro::testing::read_lines(runtime.path() / "sent.txt");
}

QStringList SimConsole::sent_lines() const {
  return lines_starting(console->messages(), {QStringLiteral("发送: ")});
}

QStringList SimConsole::response_lines() const {
  return lines_starting(console->messages(),
                        {QStringLiteral("响应: "), QStringLiteral("响应校验错误: ")});
}

// For example, the simulator has sent 10 responses and the console shows 10; if both still stand
// at 10 after 1500 quiet ms the line is settled, but an 11th sent meanwhile starts another round.
bool SimConsole::settle(int timeout_ms) {
  constexpr int quiet_ms = 1500;  // longer than any move of the hand and any delayed response
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeout_ms) {
    const auto caught_up = [&] {
      return response_lines().size() == static_cast<qsizetype>(responses_sent().size());
    };
    if (!QTest::qWaitFor(caught_up, static_cast<int>(timeout_ms - clock.elapsed()))) return false;
    const std::size_t sent = responses_sent().size();
    QTest::qWait(quiet_ms);
    if (caught_up() && responses_sent().size() == sent) return true;
  }
  return false;
}

// Members are built in declaration order, so record is set before the simulator is told to write
// to it, and port is read only after the simulator has started.
Hand::Hand(const std::filesystem::path& runtime, const std::string& tag)
    : record(runtime / (tag + "-received.txt")),
      sim(quenvaro::testing::hand_sim_path(), runtime, {"--record", record.string()}),
      port(sim.first_line()) {}

std::vector<std::string> Hand::frames() const { return quenvaro::testing::read_lines(record); }

QString expected_response_line(const std::string& response_hex) {
  const quenvaro::Bytes r = console_test::hex(response_hex);
  if (!quenvaro::response_valid(r)) {
    return QStringLiteral("响应校验错误: ") + QString::fromStdString(response_hex);
  }
  // Byte 1 gives the command and byte 2 the status, so a response whose byte 1 is 0x01 and whose
  // status is named OK logs as 响应: cmd=0x01 status=OK.
  const std::array<std::uint8_t, 1> cmd{r[1]};
  return QStringLiteral("响应: cmd=0x") + QString::fromStdString(quenvaro::hex_bytes(cmd)) +
         QStringLiteral(" status=") + QString::fromStdString(quenvaro::status_name(r[2]));
}

QStringList expected_response_lines(const std::vector<std::string>& responses_hex) {
  QStringList out;
  for (const std::string& r : responses_hex) out << expected_response_line(r);
  return out;
}

QStringList sent_lines_for(const std::vector<std::string>& frames_hex) {
  QStringList out;
  for (const std::string& f : frames_hex)
    out << QStringLiteral("发送: ") + QString::fromStdString(f);
  return out;
}

}  // namespace e2e
