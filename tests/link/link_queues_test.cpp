// The worker's two queues on their own: which commands a new one replaces,
// and when the event queue holds the reader back and lets it go on.
#include <gtest/gtest.h>

#include "link/command_queue.h"
#include "link/event_queue.h"

namespace quenvaro {
namespace {

using Kind = LinkEvent::Kind;

// A direct carries eight bytes, all set to the given angle, so drags with different angles build
// different frames.
Command direct(std::uint8_t angle) { return {CMD.at("direct"), Bytes(8, angle)}; }
Command plain(std::uint8_t id) { return {id, {}}; }
Command side(std::uint8_t value) { return {CMD.at("set_side"), {value}}; }

// Queues are compared by the frames their commands would put on the line, built from id and
// payload only, so fields such as replaced do not enter the comparison.
std::vector<Bytes> frames(const std::deque<Command>& commands) {
  std::vector<Bytes> out;
  out.reserve(commands.size());
  for (const Command& c : commands) out.push_back(build_frame(c.id, c.payload));
  return out;
}

// Each command in sent is pushed in order, and take_all must then return queued; PrintTo puts the
// case's name in gtest's output.
struct MergeCase {
  const char* name;
  std::vector<Command> sent;
  std::vector<Command> queued;
  friend void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }
};

class CommandQueueMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(CommandQueueMerge, KeepsWhatMustGoOut) {
  CommandQueue queue;
  for (const Command& c : GetParam().sent) queue.push(c);
  EXPECT_EQ(frames(queue.take_all()), frames({GetParam().queued.begin(), GetParam().queued.end()}));
}

// Going by the table, a new direct replaces a queued direct only when that direct is last in the
// queue: direct(10), direct(20), paper, direct(30), direct(40) leaves direct(20), paper,
// direct(40).
INSTANTIATE_TEST_SUITE_P(
    Table, CommandQueueMerge,
    ::testing::Values(
        MergeCase{"newest_direct_wins", {direct(10), direct(20), direct(30)}, {direct(30)}},
        MergeCase{"nothing_but_direct_is_replaced",
                  {plain(CMD.at("rock")), plain(CMD.at("rock")), side(1), side(2),
                   plain(CMD.at("repeat")), plain(CMD.at("repeat")), plain(CMD.at("stop")),
                   plain(CMD.at("stop"))},
                  {plain(CMD.at("rock")), plain(CMD.at("rock")), side(1), side(2),
                   plain(CMD.at("repeat")), plain(CMD.at("repeat")), plain(CMD.at("stop")),
                   plain(CMD.at("stop"))}},
        MergeCase{"a_gesture_between_two_drags_keeps_its_place",
                  {direct(10), direct(20), plain(CMD.at("paper")), direct(30), direct(40)},
                  {direct(20), plain(CMD.at("paper")), direct(40)}},
        MergeCase{"a_stop_is_never_replaced",
                  {direct(10), plain(CMD.at("stop")), direct(20), direct(30)},
                  {direct(10), plain(CMD.at("stop")), direct(30)}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CommandQueue, ADirectBehindAStopThatReplacedEverythingIsQueued) {
  CommandQueue queue;
  queue.push(direct(10));
  // The stop stands in for everything pending and records how many commands it replaced: here the
  // one direct, so 1.
  queue.replace_all([](const std::deque<Command>& pending) {
    return Command{CMD.at("stop"), {}, pending.size()};
  });
  // A direct pushed behind that stop is queued after it, not merged into it.
  queue.push(direct(20));
  const std::deque<Command> queued = queue.take_all();
  EXPECT_EQ(frames(queued), frames({plain(CMD.at("stop")), direct(20)}));
  EXPECT_EQ(queued.front().replaced, 1u);
}

// Only RX events carry bytes, a response frame with the given id; other kinds carry none.
LinkEvent event(Kind kind, std::uint8_t id = 0) {
  return LinkEvent{.kind = kind,
                   .bytes = kind == Kind::RX ? response_frame(id, STATUS_OK) : Bytes{}};
}

// Full at its capacity of responses (other kinds never count), open again
// only once taken down to half, with one call of on_room; every event kept,
// in order, and the port's own losses counted once.
TEST(EventQueue, HoldsTheReaderBackWithoutDroppingAndWakesItAtHalf) {
  int woken = 0;
  // Capacity 4 responses; the callback counts how often the reader is woken.
  EventQueue queue([&woken] { ++woken; }, 4);
  EXPECT_EQ(queue.room(), 4u);
  for (std::uint8_t id = 1; id <= 3; ++id) queue.push(event(Kind::RX, id));
  for (Kind kind : {Kind::TX, Kind::Error, Kind::Discarded, Kind::Lost}) queue.push(event(kind));
  // Seven events are queued but only the three responses count against the capacity of 4, leaving
  // room for 1.
  EXPECT_EQ(queue.room(), 1u);
  queue.push(event(Kind::RX, 4));
  EXPECT_EQ(queue.room(), 0u);
  // Past the bound, room stays at 0 and the fifth response is still kept.
  queue.push(event(Kind::RX, 5));  // what was read past the bound is kept too
  queue.count_lost(7);

  // Takes RX 1 and RX 2, leaving RX 3, 4 and 5: three responses, above half of 4, so room stays 0
  // and nobody is woken.
  EventQueue::Batch first = queue.take(2);  // 3 responses left: above half
  EXPECT_EQ(first.dropped, 7u);
  EXPECT_TRUE(first.more);
  EXPECT_EQ(queue.room(), 0u);
  EXPECT_EQ(woken, 0);
  // Taking RX 3 leaves two responses, exactly half of 4, which wakes the reader once and gives
  // room 4 - 2 = 2.
  const std::optional<LinkEvent> third = queue.try_pop();  // 2 responses left: half
  ASSERT_TRUE(third);
  EXPECT_EQ(third->bytes, response_frame(3, STATUS_OK));
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(queue.room(), 2u);

  // The six events left come out in the order pushed, responses and other kinds interleaved as
  // queued.
  EventQueue::Batch rest = queue.take(100);
  EXPECT_EQ(rest.dropped, 0u) << "each loss counted once";
  EXPECT_FALSE(rest.more);
  EXPECT_EQ(woken, 1) << "woken once per time it was full";
  ASSERT_EQ(first.events.size(), 2u);
  EXPECT_EQ(first.events[1].bytes, response_frame(2, STATUS_OK));
  std::vector<Kind> kinds;
  kinds.reserve(rest.events.size());
  for (const LinkEvent& e : rest.events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::TX, Kind::Error, Kind::Discarded, Kind::Lost, Kind::RX,
                                      Kind::RX}));
  EXPECT_EQ(rest.events.back().bytes, response_frame(5, STATUS_OK));
  EXPECT_EQ(queue.room(), 4u);
}

}  // namespace
}  // namespace quenvaro
