// The session's request lines: the flat objects it takes, and a refusal
// naming the column for everything else; and the objects --json writes.
#include "ctl/json_line.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/output.h"

namespace {

using quenvaro::ctl::JsonError;
using quenvaro::ctl::JsonObject;
using quenvaro::ctl::parse_json_object;
using Ints = std::vector<std::int64_t>;
using namespace std::string_view_literals;

// The one object uses every kind of value parse_json_object takes: strings, signed 64-bit integers
// and flat arrays of them, with whitespace allowed around tokens. Values are read with std::get,
// so a value held as the wrong alternative throws and fails the test.
TEST(JsonLine, TakesStringsIntegersAndArraysOfIntegers) {
  const JsonObject o = parse_json_object(
      R"( { "cmd" : "finger", "bend":-70, "swing":0, "angles":[ 0, 180 ,-1 ], "none":[],)"
      R"("text":"a\"b\\c\/\n\t\u00e9\u77f3\ud83d\ude00", "label":"石头" } )");
  EXPECT_EQ(std::get<std::string>(o.at("cmd")), "finger");
  EXPECT_EQ(std::get<std::int64_t>(o.at("bend")), -70);
  EXPECT_EQ(std::get<std::int64_t>(o.at("swing")), 0);
  EXPECT_EQ(std::get<Ints>(o.at("angles")), (Ints{0, 180, -1}));
  EXPECT_EQ(std::get<Ints>(o.at("none")), Ints{});
  EXPECT_EQ(std::get<std::string>(o.at("text")), "a\"b\\c/\n\té石\xF0\x9F\x98\x80");
  EXPECT_EQ(std::get<std::string>(o.at("label")), "石头");
  // An empty object gives an empty map, not an error.
  EXPECT_TRUE(parse_json_object("{}").empty());
  // Both int64 limits must parse exactly, alone and inside an array; the minimum's magnitude is
  // one more than INT64_MAX, so it cannot be parsed as a positive number and then negated.
  const JsonObject edges =
      parse_json_object(R"({"max":9223372036854775807,"min":[-9223372036854775808]})");
  EXPECT_EQ(std::get<std::int64_t>(edges.at("max")), INT64_MAX);
  EXPECT_EQ(std::get<Ints>(edges.at("min")), Ints{INT64_MIN});
}

// The message only has to contain the reason, so it may add words around it.
struct Malformed {
  std::string_view line;
  const char* reason;  // a part of the message
};

TEST(JsonLine, RefusesAnythingElseNamingWhereItWentWrong) {
  const std::vector<Malformed> cases = {
      {"", "'{' expected at column 1"},
      {"rock", "'{' expected at column 1"},
      {R"(["cmd"])", "'{' expected"},
      {R"({"cmd":"rock")", "'}' expected at column 14"},
      {R"({"cmd":"rock",})", "'\"' expected"},
      {R"({"cmd":"rock"} x)", "text after the object at column 16"},
      {R"({"cmd":"rock"}{})", "text after the object"},
      {R"({cmd:"rock"})", "'\"' expected at column 2"},
      {R"({"cmd" "rock"})", "':' expected"},
      {R"({"cmd":"rock)", "without its closing quote"},
      {"{\"cmd\":\"ro\tck\"}", "a control character"},
      {R"({"cmd":"\x"})", "an unknown escape"},
      {R"({"cmd":"\u12"})", "four hex digits"},
      {R"({"cmd":"\ud83d"})", "a lone surrogate"},
      {R"({"cmd":"\ude00"})", "a lone surrogate"},
      {R"({"a":1,"a":2})", "a key given twice at column 8"},
      {R"({"a":1,"\u0061":2})", "a key given twice"},  // the same key once unescaped
      {R"({"a":1.5})", "not a whole number"},
      {R"({"a":1e3})", "not a whole number"},
      {R"({"a":007})", "a leading zero"},
      {R"({"a":-})", "an integer or an array"},
      {R"({"a":99999999999999999999})", "out of range"},
      {R"({"a":9223372036854775808})", "out of range"},
      {R"({"a":[-9223372036854775809]})", "out of range"},
      {"{\"cmd\":\"\xFF\"}", "not UTF-8 at column 8"},
      {"{\"\xE7\x9F\":1}", "not UTF-8 at column 2"},  // a character cut short
      {"{\"cmd\":\"rock\"}\0"sv, "text after the object at column 15"},
      {"{\"cmd\":\"rock\"\0}"sv, "'}' expected at column 14"},
      {R"({"a":true})", "an integer or an array"},
      {R"({"a":null})", "an integer or an array"},
      {R"({"a":{"b":1}})", "an integer or an array"},
      {R"({"a":[1,"2"]})", "an integer or an array"},
      {R"({"a":[[1]]})", "an integer or an array"},
      {R"({"a":[1,]})", "an integer or an array"},
      {R"({"a":[1 2]})", "']' expected"},
  };
  // Each line must throw JsonError. Returning normally records a failure naming the line that was
  // accepted, and an exception of any other type escapes the try and fails the test.
  for (const Malformed& c : cases) {
    try {
      parse_json_object(c.line);
      ADD_FAILURE() << "taken: " << c.line;
    } catch (const JsonError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.line << " -> " << e.what();
    }
  }
}

}  // namespace

// What --json writes: members in their order, times with six decimals as
// peers have always read them, text as UTF-8 even from bytes that are not.
TEST(JsonText, WritesCompactObjectsInOrderAsUtf8) {
  using Json = nlohmann::ordered_json;
  const Json event = {{"kind", "rx"},
                      {"status", 16},
                      {"valid", true},
                      {"status_name", "完成"},
                      {"text", "a\"b\\c\n\x01"}};
  EXPECT_EQ(
      quenvaro::ctl::json_text(event),
      R"({"kind":"rx","status":16,"valid":true,"status_name":"完成","text":"a\"b\\c\n\u0001"})");
  // A byte that is not valid UTF-8 is written as U+FFFD instead of being copied through, so the
  // JSON text stays valid UTF-8.
  EXPECT_EQ(quenvaro::ctl::json_text({{"port", "/dev/tty\xFF"}}), "{\"port\":\"/dev/tty\uFFFD\"}");
  EXPECT_EQ(quenvaro::ctl::json_text(Json::array({Json::object(), {{"pid", 42}}})),
            R"([{},{"pid":42}])");

  // open_memstream collects what Output writes into a heap buffer; text and size hold the result
  // only after fclose, and the buffer is released with free.
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  {
    quenvaro::ctl::Output output(quenvaro::ctl::Format::Json, out);
    const quenvaro::Bytes rock = {0xAA, 0x01, 0x00, 0x01};
    // Times are written as seconds with six decimals, so 800 ms becomes 0.800000 and 1250 ms
    // becomes 1.250000. The bytes are written as spaced uppercase hex, and a step without bytes
    // writes its note alone.
    output.planned(std::chrono::milliseconds(800), "", rock);
    output.planned(std::chrono::milliseconds(1250), "move, at its target", {});
    output.exit(0);
  }
  std::fclose(out);
  const std::string lines(text, size);
  std::free(text);
  // Unlike the planned lines, the exit line carries clock readings that differ on every run, so a
  // regex matches them by their shape: mono as seconds with six decimals, wall as digits and
  // separators.
  EXPECT_TRUE(std::regex_match(
      lines,
      std::regex(R"re(\{"kind":"planned","at":0\.800000,"bytes":"AA 01 00 01","cmd":1,)re"
                 R"re("name":"rock"\}\n\{"kind":"planned","at":1\.250000,)re"
                 R"re("note":"move, at its target"\}\n)re"
                 R"re(\{"mono":[0-9]+\.[0-9]{6},"wall":"[0-9T:.-]+","kind":"exit","code":0,)re"
                 R"re("meaning":"[^"]+"\}\n)re")))
      << lines;
}
