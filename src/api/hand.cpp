/*
 * Implements the public Hand. Each call builds a plan from its arguments and the carried session
 * state (plans.h), then hands it to the HandCore, which runs it and throws Error on failure. Every
 * throwing call has a noexcept twin taking an error_code: the twin wraps it in quietly() and
 * stores the reason in Impl::last_error. The Impl sits behind a pointer, so a moved-from Hand has
 * none and impl_of throws CannotOpen for it. close() drops only the core, so last_error stays
 * readable.
 */
#include "quenvaro/hand.h"

#include <exception>
#include <utility>

#include "hand_core.h"
#include "plans.h"

namespace quenvaro {

// The Hand's state: the open core, and the reason of the last failure of a
// call that throws nothing.
class Hand::Impl {
 public:
  // Null after close() or after the error_code constructor fails to open; open() checks it.
  std::unique_ptr<api::HandCore> core;
  std::string last_error;

  api::HandCore& open() {
    if (!core) throw Error(Errc::CannotOpen, "the hand is not open");
    return *core;
  }
  ctl::SessionState& state() { return open().state(); }
  Result call(const ctl::Plan& plan, Wait wait) { return open().call(plan, wait); }
};

namespace {

// Returned by reference when there is no port or no Impl, so it must outlive every caller; a
// namespace-scope object does.
const std::string NONE;

// `make` throwing nothing: ec and the reason set from an Error, or from
// anything else as a lost link (no resources: nothing more can be relied on).
template <typename Make>
auto quietly(std::string* reason, std::error_code& ec, Make make) noexcept -> decltype(make()) {
  // Cleared first so that a success leaves no earlier error in ec; the reason string is left
  // untouched on success.
  ec.clear();
  try {
    return make();
  } catch (const Error& e) {
    ec = e.code();
    if (reason != nullptr) *reason = e.what();
  } catch (const std::exception& e) {
    // Any other exception, bad_alloc for one, is reported as LinkLost with its what() text.
    ec = make_error_code(Errc::LinkLost);
    if (reason != nullptr) *reason = e.what();
  }
  // On failure this returns a value-initialised result: a default Result, or nothing when make
  // returns void.
  return decltype(make())();
}

// The Impl of a Hand, which a moved-from Hand has not.
template <typename Pointer>
auto& impl_of(const Pointer& impl) {
  if (!impl) throw Error(Errc::CannotOpen, "the hand is not open");
  return *impl;
}

// Where a Hand keeps the reason of its last failure.
template <typename Pointer>
std::string* reason_of(const Pointer& impl) {
  // Null for a moved-from Hand, so quietly() then sets only ec.
  return impl ? &impl->last_error : nullptr;
}

std::vector<std::string> finger_words(std::string_view finger, std::optional<int> bend,
                                      std::optional<int> swing) {
  // Example: finger("x", 30, {}) gives {"finger", "x", "--bend", "30"}, the words hand_ctl's
  // parser takes.
  std::vector<std::string> words{"finger", std::string(finger)};
  if (bend) words.insert(words.end(), {"--bend", std::to_string(*bend)});
  if (swing) words.insert(words.end(), {"--swing", std::to_string(*swing)});
  return words;
}

}  // namespace

Hand::Hand(std::string_view port) : Hand(port, Options{}) {}

Hand::Hand(std::string_view port, std::error_code& ec) noexcept : Hand(port, Options{}, ec) {}

Hand::Hand(std::string_view port, Options options)
    : impl_(std::make_unique<Impl>()), uncaught_(std::uncaught_exceptions()) {
  impl_->core = std::make_unique<api::HandCore>(std::string(port), std::move(options));
}

Hand::Hand(std::string_view port, Options options, std::error_code& ec) noexcept
    : uncaught_(std::uncaught_exceptions()) {
  // The Impl is made first and on its own. If even that fails there is no last_error to write
  // into, so only ec is set.
  quietly(nullptr, ec, [&] { impl_ = std::make_unique<Impl>(); });
  if (ec) return;
  quietly(&impl_->last_error, ec, [&] {
    impl_->core = std::make_unique<api::HandCore>(std::string(port), std::move(options));
  });
}

Hand::~Hand() {
  // More uncaught exceptions now than at construction means the Hand is being destroyed by
  // unwinding; the core then writes the stop command and swallows its errors before it goes.
  if (impl_ && impl_->core && std::uncaught_exceptions() > uncaught_) impl_->core->stop_unwinding();
}

// A move hands over the Impl pointer and leaves the source with none, so every call on the source
// throws CannotOpen or, in the error_code forms, sets ec.
Hand::Hand(Hand&&) noexcept = default;
Hand& Hand::operator=(Hand&&) noexcept = default;

bool Hand::is_open() const noexcept { return impl_ && impl_->core; }

const std::string& Hand::port() const noexcept { return is_open() ? impl_->core->port() : NONE; }

void Hand::close() noexcept {
  // Only the core goes. The Impl and its last_error stay, so is_open() turns false while
  // last_error() still answers.
  if (impl_) impl_->core.reset();
}

Result Hand::gesture(std::string_view name, Wait wait) {
  // The plan is built before call() runs, so a refused word throws Usage and no frame is written;
  // gesture_only makes any word that is not a gesture refused.
  return impl_of(impl_).call(api::command_plan({std::string(name)}, impl_of(impl_).state(), true),
                             wait);
}

Result Hand::side(std::string_view side, Wait wait) {
  return impl_of(impl_).call(api::command_plan({"side", std::string(side)}, impl_of(impl_).state()),
                             wait);
}

Result Hand::angles(const Angles& angles, Wait wait) {
  return impl_of(impl_).call(api::angles_plan(angles, impl_of(impl_).state()), wait);
}

Result Hand::finger(std::string_view finger, std::optional<int> bend, std::optional<int> swing,
                    Wait wait) {
  return impl_of(impl_).call(
      api::command_plan(finger_words(finger, bend, swing), impl_of(impl_).state()), wait);
}

Result Hand::move(const Angles& target, std::chrono::milliseconds duration, Profile profile,
                  Wait wait) {
  return impl_of(impl_).call(api::move_plan(target, duration, profile, impl_of(impl_).state()),
                             wait);
}

// Only state changes here: the pose is stored for move(pose, ...) and nothing is sent.
void Hand::pose(std::string_view name, const Angles& angles) {
  api::add_pose(name, angles, impl_of(impl_).state());
}

Result Hand::move(std::string_view pose, std::chrono::milliseconds duration, Profile profile,
                  Wait wait) {
  return impl_of(impl_).call(api::pose_move_plan(pose, duration, profile, impl_of(impl_).state()),
                             wait);
}

Result Hand::run(std::string_view sequence, Wait wait) {
  return impl_of(impl_).call(api::sequence_plan(sequence, impl_of(impl_).state()), wait);
}

Result Hand::run_file(const std::string& path, Wait wait) {
  return impl_of(impl_).call(api::sequence_file_plan(path, impl_of(impl_).state()), wait);
}

Result Hand::repeat(Wait wait) {
  return impl_of(impl_).call(api::command_plan({"repeat"}, impl_of(impl_).state()), wait);
}

Result Hand::nop(Wait wait) {
  return impl_of(impl_).call(api::command_plan({"nop"}, impl_of(impl_).state()), wait);
}

void Hand::stop() { stop(Wait::ok()); }

// Reaching open() through the Impl makes a closed Hand throw CannotOpen; HandCore::stop may return
// without writing while a call is in progress.
void Hand::stop(Wait wait) { impl_of(impl_).open().stop(wait); }

// The forms that throw nothing.

Result Hand::gesture(std::string_view name, Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return gesture(name, wait); });
}

Result Hand::side(std::string_view side, Wait wait, std::error_code& ec) noexcept {
  // this-> selects the member function, which the parameter of the same name would otherwise hide.
  return quietly(reason_of(impl_), ec, [&] { return this->side(side, wait); });
}

Result Hand::angles(const Angles& angles, Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return this->angles(angles, wait); });
}

Result Hand::finger(std::string_view finger, std::optional<int> bend, std::optional<int> swing,
                    Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return this->finger(finger, bend, swing, wait); });
}

Result Hand::move(const Angles& target, std::chrono::milliseconds duration, Profile profile,
                  Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return move(target, duration, profile, wait); });
}

Result Hand::move(std::string_view pose, std::chrono::milliseconds duration, Profile profile,
                  Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return move(pose, duration, profile, wait); });
}

Result Hand::run(std::string_view sequence, Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return run(sequence, wait); });
}

Result Hand::run_file(const std::string& path, Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return run_file(path, wait); });
}

Result Hand::repeat(Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return repeat(wait); });
}

Result Hand::nop(Wait wait, std::error_code& ec) noexcept {
  return quietly(reason_of(impl_), ec, [&] { return nop(wait); });
}

void Hand::stop(std::error_code& ec) noexcept {
  quietly(reason_of(impl_), ec, [&] { stop(); });
}

void Hand::stop(Wait wait, std::error_code& ec) noexcept {
  quietly(reason_of(impl_), ec, [&] { stop(wait); });
}

// Only the error_code forms write this; a throwing call that fails leaves it as it was.
const std::string& Hand::last_error() const noexcept { return impl_ ? impl_->last_error : NONE; }

void Hand::on_event(std::function<void(const Event&)> handler) {
  impl_of(impl_).open().on_event(std::move(handler));
}

std::vector<Event> Hand::take_events() { return impl_of(impl_).open().take_events(); }

}  // namespace quenvaro
