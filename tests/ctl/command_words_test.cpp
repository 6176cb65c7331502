// The words of a command give exactly the console's frame; wrong values are
// refused by the parse.
#include "ctl/command_words.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/hex.h"

namespace {

using quenvaro::build_frame;
using quenvaro::ctl::command_step;
using quenvaro::ctl::ControlState;
using quenvaro::ctl::parse_command;
using quenvaro::ctl::parse_duration;
using quenvaro::ctl::shown_word;
using quenvaro::testing::hex;
using Words = std::vector<std::string>;

quenvaro::Bytes frame_of(const Words& words, ControlState& state) {
  // command_step reads and updates the shared state, so a finger command after an angles command
  // keeps the other servos from that earlier step.
  const auto step = command_step(parse_command(words), state);
  return build_frame(step.id, step.payload);
}

quenvaro::Bytes frame_of(const Words& words) {
  // A fresh state per call keeps each table case independent of the ones before it.
  ControlState fresh;
  return frame_of(words, fresh);
}

struct FrameCase {
  Words words;
  // Frames are written as spaced hex bytes, one byte per pair. In these cases the last byte is the
  // XOR of id, length and payload, e.g. F1 ^ 01 ^ 02 = F2 for side left.
  const char* frame;
};

TEST(CommandWords, EveryCommandGivesTheConsolesFrame) {
  const std::vector<FrameCase> cases = {
      {{"rock"}, "AA 01 00 01"},
      {{"石头"}, "AA 01 00 01"},
      {{"OK"}, "AA 09 00 09"},
      {{"ok"}, "AA 09 00 09"},
      {{"指向"}, "AA 0C 00 0C"},
      {{"index"}, "AA 0C 00 0C"},
      {{"嘲讽2"}, "AA 06 00 06"},
      {{"stop"}, "AA FF 00 FF"},
      {{"repeat"}, "AA FE 00 FE"},
      {{"nop"}, "AA 00 00 00"},
      {{"side", "right"}, "AA F1 01 01 F1"},
      {{"side", "left"}, "AA F1 01 02 F2"},
      {{"angles", "0", "10", "20", "90", "170", "180", "5", "90"},
       "AA F0 08 00 0A 14 5A AA B4 05 5A FD"},
      // The middle finger bent 30 and swung to 100: servos 2 and 3 at 130 and 70.
      {{"finger", "middle", "--bend", "30", "--swing", "100"},
       "AA F0 08 5A 5A 82 46 5A 5A 5A 5A 3C"},
      {{"finger", "中指", "--swing", "100", "--bend", "30"}, "AA F0 08 5A 5A 82 46 5A 5A 5A 5A 3C"},
      // Both ends clamp: -10 becomes 0 and 190 becomes 180.
      {{"finger", "index", "--bend", "-70", "--swing", "60"},
       "AA F0 08 00 82 5A 5A 5A 5A 5A 5A 7A"},
      {{"finger", "thumb", "--bend", "70", "--swing", "120"},
       "AA F0 08 5A 5A 5A 5A 5A 5A B4 32 7E"},
  };
  // Each case has at least one word, so front() is defined and names the failing command.
  for (const auto& c : cases) {
    EXPECT_EQ(frame_of(c.words), hex(c.frame)) << c.words.front();
  }
}

TEST(CommandWords, WrongWordsAndValuesAreRefused) {
  // The edges pin the ranges: bend -70 is accepted but 71 is refused, and swing 60 to 120 is
  // accepted while 59 and 121 are refused. Also refused are a decimal, a seventh angle, and an
  // angle below 0 or above 180.
  const std::vector<Words> cases = {
      {},
      {"wave"},
      {"rock", "now"},
      {"side", "up"},
      {"side"},
      {"angles", "1", "2", "3", "4", "5", "6", "7"},
      {"angles", "1", "2", "3", "4", "5", "6", "7", "181"},
      {"angles", "-1", "2", "3", "4", "5", "6", "7", "8"},
      {"finger", "pinky", "--bend", "0"},
      {"finger", "index", "--bend", "71"},
      {"finger", "index", "--swing", "59"},
      {"finger", "index", "--swing", "121"},
      {"finger", "index", "--bend", "3.5"},
  };
  for (const Words& words : cases) {
    EXPECT_THROW(parse_command(words), std::invalid_argument) << ::testing::PrintToString(words);
  }
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Returns the exception's text, or "accepted" when parse_command did not throw, so an input that
// was wrongly accepted fails the comparison instead of passing silently.
std::string refusal(const Words& words) {
  try {
    parse_command(words);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "accepted";
}

TEST(CommandWords, RefusalsShowTheWordsShortAndOnOneLine) {
  EXPECT_EQ(refusal({"wave"}), "unknown command 'wave'");
  EXPECT_EQ(refusal({"Rock"}), "unknown command 'Rock'");
  // CLI11's own text quotes the word as shown too.
  const std::string message = refusal({"rock", std::string(100, 'x') + "\x07"});
  // A word of 100 'x' is cut to 40 followed by an ellipsis; the next check proves no 41st 'x'
  // survives.
  EXPECT_NE(message.find(std::string(40, 'x') + "…"), std::string::npos) << message;
  EXPECT_EQ(message.find(std::string(41, 'x')), std::string::npos) << message;

  // Each pair is a raw word and how it is shown: control bytes become \xNN, ESC becomes \e, and up
  // to 40 characters pass unchanged.
  const std::vector<std::pair<std::string, std::string>> shown = {
      {"rock", "rock"},
      {"a\x01"
       "b\x1B",
       "a\\x01b\\e"},
      {std::string(40, 'x'), std::string(40, 'x')},
      {std::string(41, 'x'), std::string(40, 'x') + "…"},
      // Cut between characters, never inside one; a stray byte is replaced.
      {repeat("握", 45), repeat("握", 40) + "…"},
      {"\xFFok", "\xEF\xBF\xBDok"},
  };
  for (const auto& [word, expected] : shown) EXPECT_EQ(shown_word(word), expected) << word;
}

TEST(CommandWords, AnglesAndFingersCarryAsInTheConsole) {
  // One state shared by all three calls, as the console keeps it between commands.
  ControlState state;
  frame_of({"angles", "10", "20", "30", "40", "50", "60", "70", "80"}, state);
  // The finger recomputes its own two servos; the other six stay.
  EXPECT_EQ(frame_of({"finger", "ring", "--bend", "10"}, state),
            hex("AA F0 08 0A 14 1E 28 64 50 46 50 F2"));
  // A later swing keeps the finger's bend.
  EXPECT_EQ(frame_of({"finger", "ring", "--swing", "100"}, state),
            hex("AA F0 08 0A 14 1E 28 6E 5A 46 50 F2"));
}

TEST(CommandWords, DurationsNeedTheirUnit) {
  EXPECT_EQ(parse_duration("250ms"), std::chrono::milliseconds(250));
  EXPECT_EQ(parse_duration("1.5s"), std::chrono::milliseconds(1500));
  EXPECT_EQ(parse_duration("0s"), std::chrono::milliseconds(0));
  // A duration needs ms or s: a bare number, unit alone, negative, minutes, inner space, exponent
  // or empty text gives an empty result.
  for (const char* bad : {"250", "ms", "-1s", "1m", "2 s", "1e9s", ""}) {
    EXPECT_FALSE(parse_duration(bad)) << bad;
  }
}

}  // namespace
