// Texts of the log panel, kept out of the widgets so they can be tested alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QTime>

#include "link/link_event.h"

namespace quenvaro::console {

// "[HH:MM:SS] message" on a 24-hour clock.
QString log_line(const QTime& time, const QString& message);

// The log text of a link event: "发送: AA 01 00 01" for TX, the decoded or
// rejected response for RX, "发送失败: <reason>" for ERROR, "连接中断: <reason>"
// for LOST, "已丢弃 N 条未发送的命令" for DISCARDED. Nothing for an RX event
// shorter than a response frame.
std::optional<std::string> event_text(const LinkEvent& event);

// "已丢弃 N 条未发送的命令": commands a stop or a disconnect threw away.
std::string discarded_text(std::size_t count);

// The one line for the commands found overdue in one drain, oldest first
// (at least one): "未收到响应: cmd=0x05", or "未收到响应: cmd=0x05 等 3 条"
// with the first id and how many.
std::string overdue_text(const std::vector<std::uint8_t>& ids);

}  // namespace quenvaro::console
