// The log's words for what happened on the line: frames sent and answered,
// failures, commands dropped, and responses that never came.
#include "session/event_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link_event.h"
#include "support/hex.h"

namespace quenvaro::session {
namespace {

using testing::hex;
using Kind = LinkEvent::Kind;

// Builds a frame event from hex text, always on connection 1.
LinkEvent frame(Kind kind, const char* bytes) {
  return LinkEvent{.kind = kind, .bytes = hex(bytes), .connection = 1};
}

TEST(EventText, SaysWhatEachEventIs) {
  struct Case {
    const char* what;
    LinkEvent event;
    const char* text;
  };
  // Each case gives the event and its exact text. For RX frames, byte 1 is shown as cmd and byte 2
  // as status.
  const std::vector<Case> cases = {
      {"sent frame", frame(Kind::TX, "AA F1 01 01 F1"), "发送: AA F1 01 01 F1"},
      {"ok", frame(Kind::RX, "BB F1 00 F1"), "响应: cmd=0xF1 status=OK"},
      {"done", frame(Kind::RX, "BB F0 10 E0"), "响应: cmd=0xF0 status=完成"},
      {"unnamed status", frame(Kind::RX, "BB 0C 20 2C"), "响应: cmd=0x0C status=0x20"},
      {"status 4", frame(Kind::RX, "BB 01 04 05"), "响应: cmd=0x01 status=0x04"},
      {"bad checksum", frame(Kind::RX, "BB 01 00 02"), "响应校验错误: BB 01 00 02"},
      {"header not examined", frame(Kind::RX, "00 02 03 01"), "响应: cmd=0x02 status=忙"},
      {"write failure",
       LinkEvent{.kind = Kind::Error, .message = "/dev/ttyUSB0: gone", .connection = 1},
       "发送失败: /dev/ttyUSB0: gone"},
      {"port lost", LinkEvent{.kind = Kind::Lost, .message = "/dev/ttyUSB0: gone", .connection = 1},
       "连接中断: /dev/ttyUSB0: gone"},
      {"queue replaced by a stop", LinkEvent{.kind = Kind::Discarded, .count = 37, .connection = 1},
       "已丢弃 37 条未发送的命令"},
  };
  // event_text returns an optional, so every case here must produce text.
  for (const Case& c : cases) {
    EXPECT_EQ(event_text(c.event), std::optional<std::string>(c.text)) << c.what;
  }
}

TEST(EventText, AShortResponseIsIgnored) {
  // An RX frame shorter than four bytes gives no text; the same holds for an empty one.
  EXPECT_FALSE(event_text(frame(Kind::RX, "BB 01 01")));
  EXPECT_FALSE(event_text(LinkEvent{.kind = Kind::RX}));
}

TEST(OverdueText, NamesTheFirstAndCountsTheRest) {
  // Shows the first id as two upper-case hex digits. With more than one id, it adds the total
  // count, and the count includes the first id: three ids give 3.
  EXPECT_EQ(overdue_text({0x00}), "未收到响应: cmd=0x00");
  EXPECT_EQ(overdue_text({0xF0}), "未收到响应: cmd=0xF0");  // two digits, upper case
  EXPECT_EQ(overdue_text({0x03, 0x01, 0xF0}), "未收到响应: cmd=0x03 等 3 条");
}

}  // namespace
}  // namespace quenvaro::session
