/*
 * Runs one simulated board: the pty and its published link, the simulator, and the optional record
 * files. The constructor hooks the simulator's frame and response callbacks into recording and
 * logging. pump_input() feeds what the console wrote into the simulator, and tick() fires a
 * scheduled hang-up, advances the simulator and queues due output in unsent_; both then write as
 * much as the pty accepts. A silent host reads and discards input and drops output; hanging up
 * closes the pty and removes the link, and undoing it opens a new pair.
 */
#include "sim/io/sim_host.h"

#include "ports/ports_dir.h"

namespace quenvaro::sim {

namespace {
// The console's side of a pty holds a few KiB; a board nobody listens to
// should not grow without bound.
constexpr std::size_t MAX_UNSENT = std::size_t{64} * 1024;

void write_line(std::FILE* file, const std::string& line) {
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", line.c_str());
  std::fflush(file);  // tests read the file while we run
}
}  // namespace

SimHost::SimHost(const SimOptions& options)
    : sim_(options.seed, Simulator::Clock::now()),
      record_(options.record, sim_.parser()),
      verbose_(options.verbose),
      silent_(options.silent),
      hang_up_after_(options.hang_up_after) {
  open_line();
  ports::remove_dead_links(ports::ports_dir());  // of boards killed before they could clean up
  record_sent_ = open_record_file(options.record_sent);
  sim_.set_faults(options.faults);
  // The callbacks capture this; SimHost cannot be copied, so the pointer stays with the object
  // that owns the simulator.
  sim_.on_frame([this](const ParsedFrame& f) { record(f); });
  sim_.on_response([this](const SentResponse& r) {
    last_response_ = r;
    record_sent(r);
    log_response(r);
  });
}

SimHost::~SimHost() {
  if (record_sent_ != nullptr) std::fclose(record_sent_);
}

void SimHost::open_line() {
  pty_.emplace();
  // Published after the pty exists, since the link points at its slave path.
  published_.emplace(ports::ports_dir(), "hand-sim", pty_->slave_path());
}

void SimHost::set_hung_up(bool on) {
  // A request for the current state does nothing, so repeating it does not reopen the line.
  if (on == hung_up()) return;
  // Pending bytes were meant for the old line and are dropped in both directions.
  unsent_.clear();
  if (on) {
    // The link goes first, then the pty it points to.
    published_.reset();
    pty_.reset();
  } else {
    open_line();
  }
}

void SimHost::pump_input(TimePoint now) {
  if (!pty_) return;
  const ByteView in = pty_->read_chunk();
  // Silent: the bytes are still read so the pty does not fill, but the simulator never sees them.
  if (silent_) return;
  sim_.receive(in, now);
  // One-shot: armed by the first pump that finds a frame received. With a 5 s delay and that frame
  // at t, the line hangs up at t + 5 s; resetting the delay keeps later frames from pushing it
  // back.
  if (hang_up_after_ && sim_.stats().frames_received > 0) {
    hang_up_at_ = now + *hang_up_after_;
    hang_up_after_.reset();
  }
  flush_output();
}

void SimHost::tick(TimePoint now) {
  if (hang_up_at_ && now >= *hang_up_at_) {
    hang_up_at_.reset();
    set_hung_up(true);
  }
  if (pty_) pty_->clear_exclusive_after_close();  // of a console that ended without it
  sim_.advance(now);
  // Output is taken even when it will be thrown away, so it does not pile up in the simulator.
  Bytes due = sim_.take_output(now);
  if (silent_ || !pty_) {
    unsent_.clear();
    return;
  }
  unsent_.insert(unsent_.end(), due.begin(), due.end());
  flush_output();
}

void SimHost::flush_output() {
  if (unsent_.empty() || !pty_) return;
  const std::size_t n = pty_->write_some(unsent_);
  // Only the n bytes the pty took are removed; the rest waits for the next flush.
  unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(n));
  if (unsent_.size() > MAX_UNSENT) unsent_.clear();
}

void SimHost::record(const ParsedFrame& frame) {
  // Kept in a buffer of our own: the frame's bytes are the parser's.
  last_frame_raw_.assign(frame.raw.begin(), frame.raw.end());
  last_frame_ = frame;
  last_frame_->raw = last_frame_raw_;
  // The view is rebuilt at offset 3 of our own copy, keeping the same length, so it no longer
  // points into the parser's bytes.
  last_frame_->payload = frame.payload.empty()
                             ? ByteView()
                             : ByteView(last_frame_raw_).subspan(3, frame.payload.size());
  if (record_.add(frame) && verbose_) {
    std::fprintf(stderr, "<- %s (%s)\n", frame_line(frame).c_str(), command_name(frame.id).c_str());
  }
}

void SimHost::record_sent(const SentResponse& sent) {
  // An empty on_line is a dropped response, and it gets no line.
  if (!sent.on_line.empty()) write_line(record_sent_, hex_bytes(sent.on_line));
}

void SimHost::log_response(const SentResponse& sent) const {
  if (!verbose_) return;
  const std::string faults = describe(sent.faults);
  std::fprintf(stderr, "-> %s %s%s%s\n", hex_bytes(sent.response).c_str(),
               status_name(sent.response[2]).c_str(), faults.empty() ? "" : " ", faults.c_str());
}

std::string describe(const FaultsApplied& faults) {
  // A dropped response reports only "+drop", whatever else was set; otherwise, say noise and
  // delay, the result is "+noise +delay".
  if (faults.drop) return "+drop";
  std::string out;
  auto add = [&out](bool on, const char* name) {
    if (!on) return;
    if (!out.empty()) out += ' ';
    out += name;
  };
  add(faults.noise, "+noise");
  add(faults.split, "+split");
  add(faults.corrupt, "+corrupt");
  add(faults.delay, "+delay");
  return out;
}

}  // namespace quenvaro::sim
