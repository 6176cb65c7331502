/*
 * Opens a port by name for the programs and rewords its failures. Published names go through
 * open_board, which checks the board before the open and again on the open descriptor; every other
 * name goes straight to open_port. Either way the port is wrapped in WordedPort, whose
 * bytes_waiting, read and write rethrow any SerialError in failure_text's wording, so that errors
 * the worker meets later read the same as those at the open.
 */
#include "session/open_hand_port.h"

#include <utility>

#include "link/open_port.h"
#include "ports/board_check.h"
#include "session/port_texts.h"

namespace quenvaro::session {

namespace {

// Runs `call`, telling a SerialError it throws in the operator's words.
template <typename Call>
auto told(Call call) {
  try {
    return call();
  } catch (const SerialError& e) {
    // worded(e) rebuilds the error from e with failure_text as its text, so code() still tells
    // BoardGone or DeviceChanged apart for port_list_outdated.
    throw worded(e);
  }
}

// A port whose failures are worded, so that the worker's ERROR and LOST
// events carry the operator's text.
class WordedPort final : public SerialPort {
 public:
  explicit WordedPort(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}

  std::size_t bytes_waiting() override {
    return told([this] { return port_->bytes_waiting(); });
  }
  Bytes read(std::size_t max) override {
    return told([this, max] { return port_->read(max); });
  }
  void write(ByteView bytes) override {
    told([this, bytes] { port_->write(bytes); });
  }
  std::size_t overruns() override { return port_->overruns(); }
  void close() override { port_->close(); }
  int poll_fd() const override { return port_->poll_fd(); }
  bool is_open() const override { return port_->is_open(); }
  const std::string& name() const override { return port_->name(); }
  std::chrono::milliseconds frame_rest() const override { return port_->frame_rest(); }

 private:
  std::unique_ptr<SerialPort> port_;
};

SerialError board_refusal(const std::string& name, ports::BoardProblem why) {
  const LinkErrc code =
      why == ports::BoardProblem::Gone ? LinkErrc::BoardGone : LinkErrc::NotABoard;
  return worded(SerialError(code, name));
}

std::unique_ptr<SerialPort> open_board(const std::string& name, const PortSettings& settings) {
  const ports::BoardCheck check = ports::check_board(name);
  if (!check.board) throw board_refusal(name, check.problem);
  std::unique_ptr<SerialPort> port = told([&] { return open_port(name, settings); });
  // The descriptor is compared against the board found before the open, which catches a link
  // swapped in between the check and the open.
  if (!ports::is_board_terminal(port->poll_fd(), *check.board)) {
    port->close();
    // The name is checked again after the close so that the refusal reads BoardGone when the board
    // has ended meanwhile, and NotABoard when a board still stands under the name but is not this
    // descriptor.
    const ports::BoardCheck now = ports::check_board(name);
    throw board_refusal(name, now.board ? ports::BoardProblem::NotABoard : now.problem);
  }
  return port;
}

}  // namespace

std::unique_ptr<SerialPort> open_hand_port(const std::string& name, const PortSettings& settings) {
  std::unique_ptr<SerialPort> port = ports::is_published(name)
                                         ? open_board(name, settings)
                                         : told([&] { return open_port(name, settings); });
  return std::make_unique<WordedPort>(std::move(port));
}

}  // namespace quenvaro::session
