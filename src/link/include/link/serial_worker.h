// The connection to the hand controller: the open port and one background
// thread per connection that writes queued commands as frames and picks
// response frames out of the incoming bytes. The worker opens nothing: the
// caller opens the port (the programs through session::open_hand_port, with
// its checks and words) and hands it over, open, to connect().
//
// Threads: the constructor, connect(), disconnect(), send(), send_stop(),
// set_listener() and the destructor run on the GUI thread. The worker thread
// runs _run() only and touches nothing but the queues, the `running` flag,
// the wake-up and the port (under `lock`). rx_queue is drained by the GUI
// thread.
//
// The worker sleeps until there is work: bytes or a hang-up on the port, a
// command, a disconnect, room again in a full rx_queue, or the end of the
// 10 ms pause after a frame while a command waits. An idle connection wakes
// it never.
//
// Backpressure: while rx_queue is full the worker reads nothing (what the
// board sends waits in the terminal and the device) but goes on writing, so
// a stop reaches the wire at once under any inflow. Nothing read is dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/command_queue.h"
#include "link/event_queue.h"
#include "link/link_event.h"
#include "link/serial_port.h"
#include "link/wakeup.h"

namespace quenvaro {

class SerialWorker {
  // First, so that tx_queue can signal it from the start.
  Wakeup wake_;

 public:
  static constexpr std::chrono::milliseconds DEFAULT_SETTLE{300};
  // Frames stay at least this far apart, whatever the queue holds.
  static constexpr std::chrono::milliseconds FRAME_PAUSE{10};

  SerialWorker() = default;
  // Stops the worker thread and closes the port; never waits for the
  // controller.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Takes `port`, already open (at 115200 baud, 100 ms read timeout:
  // PortSettings' defaults), waits `settle` (the console's 300 ms lets a
  // board that resets on open boot; a caller that proves the board answers
  // passes 0), then starts a fresh worker thread on it. Call it holding no
  // port: one still held from an earlier connection is let go here
  // (disconnect()), but only after the new one was opened, so the caller
  // that opens the same device again disconnects first. Blocks for `settle`
  // and nothing else: the open, with its waits and failures, is the
  // caller's. Throws std::invalid_argument for a null port, holding none.
  void connect(std::unique_ptr<SerialPort> port, std::chrono::milliseconds settle = DEFAULT_SETTLE);
  // Stops the thread (joined for at most 1 s), closes and forgets the port,
  // and empties the command queue, so that nothing old is written into a
  // later connection. Returns how many unsent commands it discarded. Safe to
  // call when not connected.
  std::size_t disconnect();
  // Queues the command if a port is open, else drops it. Never waits. A
  // `direct` queued while the queue's last entry is a `direct` not yet
  // written replaces it (CommandQueue::push): newest angles win, so a fast
  // drag ends where the slider ends; slower than frames go out (one per
  // 10 ms), every step is written.
  void send(std::uint8_t cmd_id, Bytes payload = {});
  // Replaces every queued, unwritten command by one stop, in one step under
  // the queue's lock: the stop is the next frame written (still at least
  // 10 ms after the previous one). When it replaced any, a DISCARDED event
  // with their number comes just before its TX (or ERROR). Dropped when no
  // port is open, like send().
  void send_stop();
  // Called on the worker thread right after each event is queued in
  // rx_queue (and after the port reported bytes lost), so the window can be woken
  // instead of polling. Must be cheap and thread-safe. Set it while not
  // connected.
  void set_listener(std::function<void()> listener) { listener_ = std::move(listener); }

  // The connection number that events of the current (or last) connection
  // carry; 0 before the first connect.
  std::uint64_t connection_id() const { return connection_; }
  bool is_open() const;
  // The last read step left bytes on the port (it read no more than the
  // queue had room for), so input waits unread; false once a read step took
  // everything waiting. Any thread.
  bool reading_behind() const { return behind_; }

  CommandQueue tx_queue{[this] { wake_.signal(); }};
  // Bounded for responses by backpressure: taking it down wakes the worker.
  EventQueue rx_queue{[this] { wake_.signal(); }};

 private:
  void _run(std::shared_ptr<SerialPort> port, std::uint64_t connection);
  // Writes the next queued command, if any; returns whether it took one.
  bool write_step(SerialPort& port, std::uint64_t connection);
  // Posts the responses waiting, at most `room` of them; false when the port
  // has failed (LOST posted, the one place a connection is lost). `hung_up`:
  // poll saw the port hang up or fail.
  bool read_step(SerialPort& port, std::uint64_t connection, bool hung_up, std::size_t room);
  void post(LinkEvent event);
  // Joins the thread if it ends within `timeout`; returns whether it did.
  bool join_for(std::chrono::milliseconds timeout);

  // Shared with the worker thread, so that a thread that outlives its join
  // still holds a valid (closed) port object.
  std::shared_ptr<SerialPort> ser;
  std::atomic<bool> running{false};
  std::thread thread;
  std::mutex lock;  // the port lock: around each write and each whole read step
  std::uint64_t connection_ = 0;
  std::function<void()> listener_;
  std::atomic<bool> behind_{false};

  // Lets disconnect() wait for the thread with a time-out.
  std::mutex exit_mutex_;
  std::condition_variable exit_cv_;
  bool thread_done_ = true;
};

}  // namespace quenvaro
