#include "link/serial_worker.h"

#include <cstdint>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "link/response_reader.h"

namespace quenvaro {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

namespace {

// Commands in `pending` that will now never be written, counting those that
// a queued stop had already replaced.
std::size_t unsent(const std::deque<Command>& pending) {
  return std::accumulate(pending.begin(), pending.end(), std::size_t{0},
                         [](std::size_t n, const Command& c) { return n + 1 + c.replaced; });
}

}  // namespace

SerialWorker::~SerialWorker() {
  running = false;
  wake_.signal();
  if (thread.joinable()) thread.join();
  if (ser) {
    const std::lock_guard port_guard(lock);
    ser->close();
  }
}

void SerialWorker::connect(std::unique_ptr<SerialPort> port, std::chrono::milliseconds settle) {
  if (!port) throw std::invalid_argument("SerialWorker::connect: no port");
  if (ser) disconnect();
  // A thread that outlived its join in disconnect() must be gone before its
  // successor starts; its steps are bounded, so this wait is too.
  if (thread.joinable()) thread.join();

  ser = std::move(port);
  std::this_thread::sleep_for(settle);
  running = true;
  behind_ = false;
  ++connection_;
  {
    const std::lock_guard exit_guard(exit_mutex_);
    thread_done_ = false;
  }
  thread = std::thread(&SerialWorker::_run, this, ser, connection_);
}

std::size_t SerialWorker::disconnect() {
  running = false;
  wake_.signal();
  if (thread.joinable()) join_for(1s);
  if (ser) {
    // Under the port lock, so that a thread that has not ended yet is never
    // inside a port call while the descriptor closes.
    const std::lock_guard port_guard(lock);
    if (ser->is_open()) ser->close();
  }
  ser.reset();
  return unsent(tx_queue.take_all());
}

void SerialWorker::send(std::uint8_t cmd_id, Bytes payload) {
  if (is_open()) tx_queue.push(Command{cmd_id, std::move(payload)});
}

void SerialWorker::send_stop() {
  if (!is_open()) return;
  tx_queue.replace_all([](const std::deque<Command>& pending) {
    return Command{CMD.at("stop"), {}, unsent(pending)};
  });
}

bool SerialWorker::is_open() const { return ser && ser->is_open(); }

bool SerialWorker::join_for(std::chrono::milliseconds timeout) {
  {
    std::unique_lock exit_guard(exit_mutex_);
    if (!exit_cv_.wait_for(exit_guard, timeout, [this] { return thread_done_; })) return false;
  }
  thread.join();
  return true;
}

void SerialWorker::post(LinkEvent event) {
  rx_queue.push(std::move(event));
  if (listener_) listener_();
}

// By value: the thread owns a share of the port until it returns (Core Guidelines R.34).
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void SerialWorker::_run(std::shared_ptr<SerialPort> port, std::uint64_t connection) {
  auto next_frame = steady_clock::now();  // the first frame may go at once
  while (running) {
    if (steady_clock::now() >= next_frame && write_step(*port, connection)) {
      next_frame = steady_clock::now() + FRAME_PAUSE;
    }
    // A command waiting out the pause needs the pause's end; otherwise only
    // the board, a new command or a disconnect can give work.
    std::optional<steady_clock::time_point> until;
    if (tx_queue.size() > 0) until = next_frame;
    // A full event queue holds the reading back, never the writing: the
    // port is not watched until the consumer has made room (which wakes
    // this wait), and the board's bytes wait in the terminal meanwhile.
    const std::size_t room = rx_queue.room();
    const PortReadiness port_state = wake_.wait(room > 0 ? port->poll_fd() : -1, until);
    if (!running) break;
    if (room > 0 && (port_state.readable || port_state.failed)) {
      if (!read_step(*port, connection, port_state.failed, room)) break;
    }
  }
  {
    const std::lock_guard exit_guard(exit_mutex_);
    thread_done_ = true;
  }
  exit_cv_.notify_all();
}

bool SerialWorker::write_step(SerialPort& port, std::uint64_t connection) {
  std::optional<Command> command = tx_queue.try_pop();
  if (!command) return false;
  Bytes frame;
  std::optional<std::string> failure;
  // Not retried: the window hears of a failure and decides (it disconnects).
  try {
    frame = build_frame(command->id, command->payload);
    const std::lock_guard port_guard(lock);
    port.write(frame);
  } catch (const SerialError& e) {
    failure = e.what();
  } catch (const std::exception& e) {
    failure = port.name() + ": " + e.what();  // a frame that cannot be built
  }
  const auto written = steady_clock::now();
  if (command->replaced > 0) {
    post(LinkEvent{.kind = LinkEvent::Kind::Discarded,
                   .count = command->replaced,
                   .connection = connection,
                   .time = written});
  }
  if (!failure) {
    post(LinkEvent{.kind = LinkEvent::Kind::TX,
                   .bytes = std::move(frame),
                   .command = std::move(*command),
                   .connection = connection,
                   .time = written});
  } else {
    post(LinkEvent{.kind = LinkEvent::Kind::Error,
                   .message = std::move(*failure),
                   .connection = connection,
                   .time = written});
  }
  return true;  // a failed write paces the loop like a written one
}

bool SerialWorker::read_step(SerialPort& port, std::uint64_t connection, bool hung_up,
                             std::size_t room) {
  try {
    const std::lock_guard port_guard(lock);
    // No more than the queue has room for; a port that hung up has only its
    // last bytes left, and they are read before its failure is told.
    const std::size_t limit = hung_up ? SIZE_MAX : room * RESPONSE_SIZE;
    std::vector<Bytes> frames = read_responses(port, steady_clock::now, limit);
    const auto read_at = steady_clock::now();
    behind_ = !hung_up && port.bytes_waiting() > 0;
    if (const std::size_t lost = port.overruns(); lost > 0) {
      rx_queue.count_lost(lost);
      if (listener_) listener_();
    }
    for (Bytes& frame : frames) {
      post(LinkEvent{.kind = LinkEvent::Kind::RX,
                     .bytes = std::move(frame),
                     .connection = connection,
                     .time = read_at});
    }
    // Hung up with everything read: the read the system now fails (EIO on
    // a pseudo-terminal, a reset on a socket) gives the reason. A port that
    // fails no read after a hang-up still ends the loop, as hung up.
    if (hung_up && port.read(1).empty()) {
      throw SerialError(LinkErrc::HungUp, port.name(), {.operation = PortOperation::Read});
    }
    return true;
  } catch (const std::exception& e) {
    // A port that fails to read has gone (unplugged, the other side closed):
    // said once, and the loop ends rather than fail again and again.
    post(LinkEvent{.kind = LinkEvent::Kind::Lost,
                   .message = e.what(),
                   .connection = connection,
                   .time = steady_clock::now()});
    return false;
  }
}

}  // namespace quenvaro
