// The log's store on its own: every line back as it went in, across sealed
// and compressed chunks; offsets and line lookups at chunk boundaries; and
// counts past 2^31 characters, with the window screen readers get of them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/log_store.h"
#include "console/log_window.h"

namespace quenvaro::console {
namespace {

// A line and its length in UTF-16 units.
struct Sample {
  std::string text;
  std::uint64_t units;
};

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Empty lines, the console's traffic, CJK (3 bytes, 1 unit), a character
// outside the BMP (4 bytes, 2 units), and lines at, just under and well
// over a chunk's 64 KiB.
const std::vector<Sample> SAMPLES = {
    {"", 0},
    {"[10:15:02] 发送: AA F0 08 5A 5A 82 46 5A 5A 5A 5A 3C", 50},
    {"[10:15:02] 响应: cmd=0xF0 status=OK", 33},
    {"", 0},
    {"😀 ok", 5},
    {std::string(65'535, 'x'), 65'535},
    {std::string(65'536, 'y'), 65'536},
    {repeated("发", 70'000), 70'000},
    {"z", 1},
    {repeated("😀", 50'000), 100'000},
};

// Lines 0..n-1, each a sample, in an order that mixes short and long.
std::size_t sample_of(std::size_t line) { return (line * 7 + line / 3) % SAMPLES.size(); }

class LogStoreRoundTrip : public ::testing::Test {
 protected:
  static constexpr std::size_t LINES = 1200;
  void SetUp() override {
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < LINES; ++i) {
      const Sample& sample = SAMPLES[sample_of(i)];
      store_.append(sample.text);
      starts_.push_back(offset);
      offset += sample.units + 1;
    }
  }
  LogStore store_;
  std::vector<std::uint64_t> starts_;  // where each line starts_, counted here
};

TEST_F(LogStoreRoundTrip, EveryLineComesBackInAnyOrder) {
  ASSERT_EQ(store_.size(), LINES);
  EXPECT_GT(store_.sealed_chunks(), 100U);
  for (std::size_t i = 0; i < LINES; ++i)
    ASSERT_EQ(store_.line(i), SAMPLES[sample_of(i)].text) << i;
  // Back and forth across chunks, so the cache evicts and decompresses again.
  std::mt19937 random(7);
  for (int n = 0; n < 2000; ++n) {
    const std::size_t i = random() % LINES;
    ASSERT_EQ(store_.line(i), SAMPLES[sample_of(i)].text) << i;
  }
}

TEST_F(LogStoreRoundTrip, OffsetsAndLineLookupsAgreeAtEveryLine) {
  EXPECT_EQ(store_.characters(), starts_.back() + SAMPLES[sample_of(LINES - 1)].units);
  for (std::size_t i = 0; i < LINES; ++i) {
    const std::uint64_t length = SAMPLES[sample_of(i)].units;
    ASSERT_EQ(store_.line_start(i), starts_[i]) << i;
    ASSERT_EQ(store_.line_length(i), length) << i;
    ASSERT_EQ(store_.line_at(starts_[i]), i) << i;           // its first character
    ASSERT_EQ(store_.line_at(starts_[i] + length), i) << i;  // its '\n'
    if (i > 0) {
      ASSERT_EQ(store_.line_at(starts_[i] - 1), i - 1) << i;
    }
  }
  EXPECT_EQ(store_.line_at(store_.characters() + 1'000), LINES - 1);
}

TEST(LogStore, TrafficIsKeptCompressed) {
  LogStore store;
  std::size_t bytes = 0;
  for (int i = 0; i < 20'000; ++i) {
    const std::string line = "[10:15:" + std::to_string(10 + i / 200 % 50) +
                             "] 发送: AA F0 08 5A 5A 82 " + std::to_string(10 + i % 80) +
                             " 5A 5A 5A 5A 3C";
    store.append(line);
    bytes += line.size();
  }
  EXPECT_LT(store.compressed_bytes(), bytes / 10);
}

// Past 2^31 units without gigabytes held: 1100 lines of 2^21 units each,
// compressed as they come.
TEST(LogStore, CountsPastTwoToTheThirtyOneDoNotWrap) {
  LogStore store;
  constexpr std::uint64_t units = std::uint64_t{1} << 21;
  const std::string line(units, 'x');
  constexpr std::size_t lines = 1100;
  for (std::size_t i = 0; i < lines; ++i) store.append(line);
  store.append("last");
  const std::uint64_t last_start = lines * (units + 1);
  ASSERT_GT(last_start, std::uint64_t{1} << 31);
  EXPECT_EQ(store.characters(), last_start + 4);
  EXPECT_EQ(store.line_start(lines), last_start);
  EXPECT_EQ(store.line_at(last_start), lines);
  EXPECT_EQ(store.line_at(last_start - 1), lines - 1);
  EXPECT_EQ(store.line_at(std::uint64_t{1} << 31), (std::uint64_t{1} << 31) / (units + 1));
  EXPECT_EQ(store.line(lines), "last");

  // Screen readers get the last whole lines that fit in 2^30 units.
  const TextWindow window = tail_window(store);
  EXPECT_EQ(window.end, store.characters());
  EXPECT_LE(window.end - window.start, ACCESSIBLE_CHARACTERS);
  EXPECT_GT(window.end - window.start, ACCESSIBLE_CHARACTERS - units - 1);
  EXPECT_EQ(store.line_start(store.line_at(window.start)), window.start);
  EXPECT_EQ(window.to_window(store.line_start(lines)), window.size() - 4);
}

TEST(TextWindow, OffsetsClampIntoTheWindowFarPastInt) {
  const std::uint64_t start = std::uint64_t{1} << 40;
  const TextWindow window{start, start + ACCESSIBLE_CHARACTERS};
  EXPECT_EQ(window.size(), 1 << 30);
  EXPECT_EQ(window.to_window(0), 0);  // before the window: its start
  EXPECT_EQ(window.to_window(start + 12), 12);
  EXPECT_EQ(window.to_window(std::uint64_t{1} << 50), 1 << 30);
  EXPECT_EQ(window.to_log(-5), start);
  EXPECT_EQ(window.to_log(INT_MAX), start + ACCESSIBLE_CHARACTERS);
  EXPECT_EQ(window.to_log(7), start + 7);
  EXPECT_FALSE(window.holds(start - 1));
  EXPECT_TRUE(window.holds(start + ACCESSIBLE_CHARACTERS));
}

TEST(TextWindow, AppendingTellsWhatLeftAndWhatCame) {
  const std::uint64_t big = std::uint64_t{3} << 31;
  struct Case {
    TextWindow before, after;
    std::uint64_t appended_from;
    WindowChange expected;
  };
  const std::vector<Case> cases = {
      // A small log: nothing leaves, the lines land at the end.
      {{0, 100}, {0, 150}, 100, {.removed = 0, .inserted_at = 100, .inserted_from = 100}},
      // A full window: the head leaves as the lines come.
      {{big, big + 1000},
       {big + 40, big + 1050},
       big + 1000,
       {.removed = 40, .inserted_at = 960, .inserted_from = big + 1000}},
      // More came than the window holds: all of it leaves, the tail comes.
      {{big, big + 1000},
       {big + 5000, big + 6000},
       big + 1000,
       {.removed = 1000, .inserted_at = 0, .inserted_from = big + 5000}},
  };
  for (const Case& c : cases) {
    const WindowChange change = window_change(c.before, c.after, c.appended_from);
    EXPECT_EQ(change.removed, c.expected.removed);
    EXPECT_EQ(change.inserted_at, c.expected.inserted_at);
    EXPECT_EQ(change.inserted_from, c.expected.inserted_from);
  }
}

}  // namespace
}  // namespace quenvaro::console
