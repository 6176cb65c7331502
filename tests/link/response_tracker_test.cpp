// The matching and overdue rules on a virtual clock: what was written and
// received when, and what the tracker says when asked.
#include "link/response_tracker.h"

#include <gtest/gtest.h>

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using Time = ResponseTracker::Time;
using Ids = std::vector<std::uint8_t>;

Time at(int ms) { return Time{} + std::chrono::milliseconds(ms); }

// One moment of a case: a frame written, a response received, or a question
// with the answers expected.
struct Step {
  int ms;
  std::optional<LinkEvent> event;
  Ids overdue{};
  bool silent = false;
  std::optional<int> next_deadline_ms{};
  bool only_silent = false;  // the other answers are not part of the case
};

Step tx(int ms, std::uint8_t id) {
  return {ms, LinkEvent{.kind = LinkEvent::Kind::TX, .bytes = build_frame(id), .time = at(ms)}};
}
Step rx(int ms, Bytes response) {
  return {ms, LinkEvent{.kind = LinkEvent::Kind::RX, .bytes = std::move(response), .time = at(ms)}};
}
Step ask(int ms, Ids overdue, bool silent, std::optional<int> next_deadline_ms = {}) {
  return {ms, std::nullopt, std::move(overdue), silent, next_deadline_ms};
}
Step ask_silent(int ms, bool silent) { return {ms, std::nullopt, {}, silent, {}, true}; }

// An operator dragging a slider on a board that answers nothing: a direct
// frame every 10 ms until `ms`, the status asked every 100 ms; then `after`.
std::vector<Step> silent_drag(int ms, std::vector<Step> after) {
  std::vector<Step> steps;
  for (int t = 0; t < ms; t += 10) {
    steps.push_back(tx(t, CMD.at("direct")));
    if (t % 100 == 90) steps.push_back(ask_silent(t, t >= 500));
  }
  steps.insert(steps.end(), after.begin(), after.end());
  return steps;
}

struct TrackerCase {
  const char* name;
  std::vector<Step> steps;
  friend void PrintTo(const TrackerCase& c, std::ostream* os) { *os << c.name; }
};

class Tracker : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(Tracker, ReportsWhatWentUnanswered) {
  ResponseTracker tracker;
  for (const Step& step : GetParam().steps) {
    if (step.event) {
      tracker.feed(*step.event);
      continue;
    }
    const Ids overdue = tracker.newly_overdue(at(step.ms));
    EXPECT_EQ(tracker.silent(), step.silent) << "at " << step.ms << " ms";
    if (step.only_silent) continue;
    EXPECT_EQ(overdue, step.overdue) << "at " << step.ms << " ms";
    const std::optional<Time> expected =
        step.next_deadline_ms ? std::optional(at(*step.next_deadline_ms)) : std::nullopt;
    EXPECT_EQ(tracker.next_deadline(), expected) << "at " << step.ms << " ms";
  }
}

const Bytes OK_01{0xBB, 0x01, 0x00, 0x01};
const Bytes OK_02{0xBB, 0x02, 0x00, 0x02};
const Bytes OK_03{0xBB, 0x03, 0x00, 0x03};
const Bytes OK_0C{0xBB, 0x0C, 0x00, 0x0C};
const Bytes OK_F0{0xBB, 0xF0, 0x00, 0xF0};
const Bytes DONE_02{0xBB, 0x02, 0x10, 0x12};
const Bytes BAD_02{0xBB, 0x02, 0x00, 0x03};
const Bytes DONE_01{0xBB, 0x01, 0x10, 0x11};
const Bytes BAD_01{0xBB, 0x01, 0x00, 0x02};

INSTANTIATE_TEST_SUITE_P(
    Rules, Tracker,
    ::testing::Values(
        TrackerCase{"answered_in_time",
                    {tx(0, 0x01), ask(10, {}, false, 500), rx(100, OK_01), ask(600, {}, false)}},
        TrackerCase{
            "overdue_at_500_ms_and_reported_once",
            {tx(0, 0x01), ask(499, {}, false, 500), ask(500, {0x01}, true), ask(900, {}, true)}},
        TrackerCase{"several_in_one_question",
                    {tx(0, 0x03), tx(10, 0x03), tx(20, 0x04), ask(600, {0x03, 0x03, 0x04}, true)}},
        TrackerCase{"oldest_waiting_with_the_id_is_answered",
                    {tx(0, 0x0C), tx(10, 0x01), tx(20, 0x0C), rx(30, OK_0C),
                     ask(40, {}, false, 510), ask(520, {0x01, 0x0C}, true)}},
        TrackerCase{"done_answers_nothing", {tx(0, 0x01), rx(10, DONE_01), ask(500, {0x01}, true)}},
        // Nor is it kept for the next command with that id.
        TrackerCase{
            "second_response_answers_nothing",
            {tx(0, 0x01), rx(10, OK_01), rx(20, OK_01), tx(30, 0x01), ask(530, {0x01}, true)}},
        TrackerCase{"two_waiting_two_answers",
                    {tx(0, 0x01), tx(5, 0x01), rx(10, OK_01), rx(20, OK_01), ask(600, {}, false)}},
        TrackerCase{"failed_check_answers_nothing",
                    {tx(0, 0x01), rx(10, BAD_01), ask(500, {0x01}, true)}},
        TrackerCase{"wrong_id_answers_nothing",
                    {tx(0, 0x01), rx(10, OK_02), ask(500, {0x01}, true)}},
        // Silent until a waiting command is answered, even while a newer
        // command is in time; a bad check or a 完成 answers nothing.
        TrackerCase{"silent_until_a_waiting_command_is_answered",
                    {tx(0, 0x01), ask(500, {0x01}, true), tx(600, 0x02), ask(700, {}, true, 1100),
                     rx(750, BAD_01), ask(760, {}, true, 1100), rx(800, DONE_01),
                     ask(810, {}, true, 1100), rx(850, OK_02), ask(860, {}, false)}},
        TrackerCase{"an_older_command_overdue_is_silent_too",
                    {tx(0, 0x01), tx(10, 0x02), rx(20, OK_02), ask(500, {0x01}, true)}},
        TrackerCase{"an_answer_after_the_due_time_counts",
                    {tx(0, 0x01), tx(400, 0x02), rx(600, OK_02), ask(700, {0x01}, false)}},
        TrackerCase{
            "foreign_done_second_and_bad_answers_leave_it_silent",
            {tx(0, 0x01), rx(10, OK_01), tx(20, 0x02), ask(520, {0x02}, true), rx(530, OK_03),
             rx(540, OK_01), rx(550, DONE_02), rx(560, BAD_02), ask(570, {}, true)}},
        // Amber within the first deadline, however fresh the newest frame.
        TrackerCase{
            "silent_drag_turns_amber_and_stays",
            silent_drag(3000, {ask_silent(3600, true), rx(3610, OK_03), ask_silent(3620, true)})},
        TrackerCase{"silent_drag_ends_with_an_answer",
                    silent_drag(1000, {rx(1000, OK_F0), ask_silent(1000, false)})},
        // An overdue command is forgotten: the late answer goes to the one in time.
        TrackerCase{"late_response_answers_a_later_command",
                    {tx(0, 0x01), ask(500, {0x01}, true), tx(510, 0x01), rx(520, OK_01),
                     ask(1100, {}, false)}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Tracker, FailuresAndDiscardsExpectNoResponse) {
  ResponseTracker tracker;
  tracker.feed(LinkEvent{.kind = LinkEvent::Kind::Error, .message = "x", .time = at(0)});
  tracker.feed(LinkEvent{.kind = LinkEvent::Kind::Discarded, .count = 3, .time = at(0)});
  EXPECT_EQ(tracker.newly_overdue(at(1000)), Ids{});
  EXPECT_FALSE(tracker.next_deadline());
}

}  // namespace
}  // namespace quenvaro
