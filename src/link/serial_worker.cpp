#include "link/serial_worker.h"

#include "link/pacing.h"
#include "link/posix_serial_port.h"
#include "link/response_reader.h"

namespace quenvaro {

using namespace std::chrono_literals;

SerialWorker::SerialWorker(PortOpener opener)
    : opener_(opener ? std::move(opener) : PortOpener(open_posix_port)) {}

SerialWorker::~SerialWorker() {
  running = false;
  // Every wait of a pass is bounded, so this ends within a pass.
  if (thread.joinable()) thread.join();
  if (ser) {
    const std::lock_guard port_guard(lock);
    ser->close();
  }
}

void SerialWorker::connect(const std::string& port_name) {
  if (ser) disconnect();
  // A thread that outlived its join in disconnect() must be gone before its
  // successor starts; its passes are bounded, so this wait is too.
  if (thread.joinable()) thread.join();

  std::shared_ptr<SerialPort> port = opener_(port_name, PortSettings{});
  ser = port;
  std::this_thread::sleep_for(300ms);  // let the board settle after the open
  running = true;
  ++connection_;
  {
    const std::lock_guard exit_guard(exit_mutex_);
    thread_done_ = false;
  }
  thread = std::thread(&SerialWorker::_run, this, std::move(port), connection_);
}

void SerialWorker::disconnect() {
  running = false;
  if (thread.joinable()) join_for(1s);
  if (ser) {
    // Under the port lock, so that a thread that has not ended yet is never
    // inside a port call while the descriptor closes.
    const std::lock_guard port_guard(lock);
    if (ser->is_open()) ser->close();
  }
  ser.reset();
}

void SerialWorker::send(std::uint8_t cmd_id, Bytes payload) {
  if (is_open()) tx_queue.push(Command{cmd_id, std::move(payload)});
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

// By value: the thread owns a share of the port until it returns (Core Guidelines R.34).
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void SerialWorker::_run(std::shared_ptr<SerialPort> port, std::uint64_t connection) {
  auto wait = 50ms;
  while (running) {
    const bool wrote = write_step(*port, connection, wait);
    read_step(*port, connection);
    if (wrote) {
      // Frames stay at least 10 ms apart, whatever the queue holds.
      precise_sleep(10ms);
      wait = 50ms;
    } else {
      // After an idle pass the 10 ms pause is spent waiting for a command
      // too: one wake-up instead of two, and a command that comes during
      // the pause is taken at once.
      wait = 60ms;
    }
  }
  {
    const std::lock_guard exit_guard(exit_mutex_);
    thread_done_ = true;
  }
  exit_cv_.notify_all();
}

bool SerialWorker::write_step(SerialPort& port, std::uint64_t connection,
                              std::chrono::milliseconds wait) {
  std::optional<Command> command = tx_queue.pop_for(wait);
  if (!command) return false;
  try {
    Bytes frame = build_frame(command->id, command->payload);
    {
      const std::lock_guard port_guard(lock);
      port.write(frame);
    }
    rx_queue.push(LinkEvent{.kind = LinkEvent::Kind::TX,
                            .bytes = std::move(frame),
                            .connection = connection,
                            .time = std::chrono::steady_clock::now()});
    return true;
  } catch (const SerialError& e) {
    // Not retried: the window hears of it and decides (it disconnects).
    rx_queue.push(LinkEvent{.kind = LinkEvent::Kind::ERROR,
                            .message = e.what(),
                            .connection = connection,
                            .time = std::chrono::steady_clock::now()});
  } catch (const std::exception& e) {
    rx_queue.push(LinkEvent{.kind = LinkEvent::Kind::ERROR,
                            .message = "could not send to " + port.name() + ": " + e.what(),
                            .connection = connection,
                            .time = std::chrono::steady_clock::now()});
  }
  return true;  // a failed write paces the loop like a written one
}

void SerialWorker::read_step(SerialPort& port, std::uint64_t connection) {
  try {
    const std::lock_guard port_guard(lock);
    if (std::optional<Bytes> frame = read_response(port)) {
      rx_queue.push(LinkEvent{.kind = LinkEvent::Kind::RX,
                              .bytes = std::move(*frame),
                              .connection = connection,
                              .time = std::chrono::steady_clock::now()});
    }
  } catch (const std::exception&) {
    // A port that fails to read (closed, gone) is reported by the next
    // write; the pass goes on and still waits, so this never spins.
  }
}

}  // namespace quenvaro
