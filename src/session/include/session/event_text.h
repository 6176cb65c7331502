// The operator's words for what happens on a connection: one home for the
// texts that the console's log and hand_ctl's output both show. Plain C++,
// so that a program without Qt says exactly what the window says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/link_event.h"

namespace quenvaro::session {

// The text of a link event: "发送: AA 01 00 01" for TX, the decoded or
// rejected response for RX, "发送失败: <reason>" for ERROR, "连接中断: <reason>"
// for LOST, "已丢弃 N 条未发送的命令" for DISCARDED. Nothing for an RX event
// shorter than a response frame.
std::optional<std::string> event_text(const LinkEvent& event);

// "连接中断: <reason>": the link ended, `reason` the port's failure.
std::string lost_text(const std::string& reason);

// "已丢弃 N 条未发送的命令": commands a stop or a disconnect threw away.
std::string discarded_text(std::size_t count);

// "响应过多，已丢弃 N 条": what the port itself reports lost before it was
// read (a UART or its driver's buffer overran under a board sending faster
// than the line is read); nothing read is ever dropped.
std::string dropped_responses_text(std::size_t count);

// The one line for the commands found overdue in one drain, oldest first
// (at least one): "未收到响应: cmd=0x05", or "未收到响应: cmd=0x05 等 3 条"
// with the first id and how many.
std::string overdue_text(const std::vector<std::uint8_t>& ids);

}  // namespace quenvaro::session
