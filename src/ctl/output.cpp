#include "ctl/output.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <ctime>

#include "ctl/exit_codes.h"
#include "session/event_text.h"

namespace quenvaro::ctl {

namespace {

using std::chrono::steady_clock;
using std::chrono::system_clock;

system_clock::time_point wall_time(steady_clock::time_point at) {
  const auto ago = steady_clock::now() - at;
  return system_clock::now() - std::chrono::duration_cast<system_clock::duration>(ago);
}

// "2026-12-17T09:15:02.123" and the milliseconds split off, local time.
std::string local_time(system_clock::time_point at, const char* format) {
  const std::time_t seconds = system_clock::to_time_t(at);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()) %
                  std::chrono::milliseconds(1000);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  std::array<char, 40> text{};
  const std::size_t n = std::strftime(text.data(), text.size(), format, &parts);
  std::array<char, 8> millis{};
  std::snprintf(millis.data(), millis.size(), ".%03d", static_cast<int>(ms.count()));
  return std::string(text.data(), n) + millis.data();
}

std::string kind_name(LinkEvent::Kind kind) {
  switch (kind) {
    case LinkEvent::Kind::TX:
      return "tx";
    case LinkEvent::Kind::RX:
      return "rx";
    case LinkEvent::Kind::Error:
      return "error";
    case LinkEvent::Kind::Lost:
      return "lost";
    case LinkEvent::Kind::Discarded:
      return "discarded";
  }
  return "unknown";
}

std::string command_fields(std::uint8_t id) {
  return ",\"cmd\":" + std::to_string(id) + ",\"name\":" + json_string(command_name(id));
}

std::string event_fields(const LinkEvent& e) {
  std::string fields;
  if (!e.bytes.empty()) fields += ",\"bytes\":" + json_string(hex_bytes(e.bytes));
  if (e.kind == LinkEvent::Kind::TX && e.bytes.size() > 1) fields += command_fields(e.bytes[1]);
  if (e.kind == LinkEvent::Kind::RX && e.bytes.size() >= RESPONSE_SIZE) {
    fields += command_fields(e.bytes[1]);
    fields += ",\"status\":" + std::to_string(e.bytes[2]) +
              ",\"status_name\":" + json_string(status_name(e.bytes[2]));
    fields += std::string(",\"valid\":") + (response_valid(e.bytes) ? "true" : "false");
  }
  if (!e.message.empty()) fields += ",\"message\":" + json_string(e.message);
  if (e.kind == LinkEvent::Kind::Discarded) fields += ",\"count\":" + std::to_string(e.count);
  return fields;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
      out += escaped.data();
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string time_stamp(system_clock::time_point at) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // "[" + a temporary string.
  std::string stamp = "[";
  stamp += local_time(at, "%H:%M:%S");
  stamp += "] ";
  return stamp;
}

void Output::event(const LinkEvent& e) {
  json(e.time, kind_name(e.kind), event_fields(e));
  if (const auto text = session::event_text(e)) line(e.time, *text);
}

void Output::message(std::string_view text) {
  json(steady_clock::now(), "message", ",\"text\":" + json_string(text));
  line(steady_clock::now(), std::string(text));
}

void Output::error(std::string_view text) {
  std::fprintf(err_, "hand_ctl: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(err_);
  json(steady_clock::now(), "error", ",\"text\":" + json_string(text));
}

void Output::result(std::size_t line, int code) {
  json(steady_clock::now(), "result",
       std::string(",\"result\":") + (code == 0 ? "\"ok\"" : "\"failed\"") +
           ",\"code\":" + std::to_string(code) + ",\"meaning\":" + json_string(exit_meaning(code)) +
           ",\"line\":" + std::to_string(line));
}

void Output::exit(int code) {
  json(steady_clock::now(), "exit",
       ",\"code\":" + std::to_string(code) + ",\"meaning\":" + json_string(exit_meaning(code)));
}

void Output::planned(std::chrono::milliseconds at, std::string_view note, ByteView frame) {
  if (format_ == Format::Quiet || out_failure_) return;
  const std::string bytes = frame.empty() ? "" : hex_bytes(frame);
  if (format_ == Format::Json) {
    std::string fields = ",\"at\":" + std::to_string(static_cast<double>(at.count()) / 1000);
    if (!frame.empty()) fields += ",\"bytes\":" + json_string(bytes) + command_fields(frame[1]);
    if (!note.empty()) fields += ",\"note\":" + json_string(note);
    std::fprintf(out_, "{\"kind\":\"planned\"%s}\n", fields.c_str());
  } else {
    std::fprintf(out_, "%9.3f s  %s%s%.*s\n", static_cast<double>(at.count()) / 1000, bytes.c_str(),
                 bytes.empty() || note.empty() ? "" : "  ", static_cast<int>(note.size()),
                 note.data());
  }
  flushed_out();
}

void Output::line(steady_clock::time_point at, const std::string& text) {
  if (format_ != Format::Text || out_failure_) return;
  std::fprintf(out_, "%s%s\n", time_stamp(wall_time(at)).c_str(), text.c_str());
  flushed_out();
}

void Output::json(steady_clock::time_point at, std::string_view kind, const std::string& fields) {
  if (format_ != Format::Json && trace_ == nullptr) return;
  const double mono = std::chrono::duration<double>(at.time_since_epoch()).count();
  std::array<char, 32> mono_text{};
  std::snprintf(mono_text.data(), mono_text.size(), "%.6f", mono);
  const std::string wall = json_string(local_time(wall_time(at), "%Y-%m-%dT%H:%M:%S"));
  const std::string object = std::string(R"({"mono":)") + mono_text.data() + R"(,"wall":)" + wall +
                             R"(,"kind":")" + std::string(kind) + "\"" + fields + "}\n";
  if (format_ == Format::Json && !out_failure_) {
    std::fputs(object.c_str(), out_);
    flushed_out();
  }
  if (trace_ != nullptr) {
    std::fputs(object.c_str(), trace_);
    std::fflush(trace_);
  }
}

bool Output::flushed_out() {
  if (std::fflush(out_) == 0 && std::ferror(out_) == 0) return true;
  if (!out_failure_) out_failure_ = errno != 0 ? errno : EIO;
  return false;
}

}  // namespace quenvaro::ctl
