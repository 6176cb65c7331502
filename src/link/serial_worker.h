// The connection to the hand controller: the open port and one background
// thread per connection that writes queued commands as frames and picks
// response frames out of the incoming bytes.
//
// Threads: the constructor, connect(), disconnect(), send() and the
// destructor run on the GUI thread. The worker thread runs _run() only and
// touches nothing but the queues, the `running` flag and the port (under
// `lock`). rx_queue is drained by the GUI thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/blocking_queue.h"
#include "link/link_event.h"
#include "link/serial_port.h"

namespace quenvaro {

class SerialWorker {
 public:
  explicit SerialWorker(PortOpener opener = {});
  // Stops the worker thread (promptly: every wait in the loop is bounded)
  // and closes the port; never waits for the controller.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Opens the port at 115200 baud (100 ms read timeout), waits 300 ms, then
  // starts a fresh worker thread. Throws SerialError from the open; then no
  // thread is started and no port is held. Blocks about 300 ms.
  void connect(const std::string& port_name);
  // Stops the thread (joined for at most 1 s), closes and forgets the port.
  // The queues keep what they hold. Safe to call when not connected.
  void disconnect();
  // Queues the command if a port is open, else drops it. Never waits.
  void send(std::uint8_t cmd_id, Bytes payload = {});

  // The connection number that events of the current (or last) connection
  // carry; 0 before the first connect.
  std::uint64_t connection_id() const { return connection_; }
  bool is_open() const;

  BlockingQueue<Command> tx_queue;
  BlockingQueue<LinkEvent> rx_queue;

 private:
  void _run(std::shared_ptr<SerialPort> port, std::uint64_t connection);
  // Writes at most one queued command, waiting up to `wait` for one;
  // returns whether it took one.
  bool write_step(SerialPort& port, std::uint64_t connection, std::chrono::milliseconds wait);
  void read_step(SerialPort& port, std::uint64_t connection);
  // Joins the thread if it ends within `timeout`; returns whether it did.
  bool join_for(std::chrono::milliseconds timeout);

  PortOpener opener_;
  // Shared with the worker thread, so that a thread that outlives its join
  // still holds a valid (closed) port object.
  std::shared_ptr<SerialPort> ser;
  std::atomic<bool> running{false};
  std::thread thread;
  std::mutex lock;  // the port lock: around each write and each whole read step
  std::uint64_t connection_ = 0;

  // Lets disconnect() wait for the thread with a time-out.
  std::mutex exit_mutex_;
  std::condition_variable exit_cv_;
  bool thread_done_ = true;
};

}  // namespace quenvaro
