/*
 * Prints the events, messages, errors, results and planned frames of hand_ctl in one of three
 * formats, and can also copy each JSON record to a trace file. Each record goes through json(),
 * which writes to stdout only for Json and always writes to the trace when there is one, and
 * line(), which writes timestamped text only for Text. Monotonic event times are turned into
 * wall-clock times by subtracting their age from the current system time. The first failed flush
 * of stdout is recorded, after which stdout gets nothing more, while errors still go to stderr and
 * records still go to the trace.
 */
#include "ctl/output.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <cinttypes>
#include <ctime>
#include <system_error>
#include <utility>

#include "ctl/exit_codes.h"
#include "session/event_text.h"

namespace quenvaro::ctl {

namespace {

using Json = nlohmann::ordered_json;
using std::chrono::steady_clock;
using std::chrono::system_clock;

// For example, an event 250 ms old is placed 250 ms before the system clock's now. A wall-clock
// change between the two reads shifts the result.
system_clock::time_point wall_time(steady_clock::time_point at) {
  const auto ago = steady_clock::now() - at;
  return system_clock::now() - std::chrono::duration_cast<system_clock::duration>(ago);
}

// "2026-12-17T09:15:02.123" and the milliseconds split off, local time.
std::string local_time(system_clock::time_point at, const char* format) {
  // The format is filled in local time, and the milliseconds are appended after it. For example,
  // an instant ending in .123456789 s gives ".123".
  const std::time_t seconds = system_clock::to_time_t(at);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()) %
                  std::chrono::milliseconds(1000);
  std::tm parts{};
  // localtime_r fills parts in place rather than sharing a static struct tm between calls.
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
  // This is reached only for a value outside the enum's listed kinds.
  return "unknown";
}

void add_command(Json& fields, std::uint8_t id) {
  fields["cmd"] = id;
  fields["name"] = command_name(id);
}

Json event_fields(const LinkEvent& e) {
  Json fields = Json::object();
  if (!e.bytes.empty()) fields["bytes"] = hex_bytes(e.bytes);
  // Byte 1 of a frame is read as its command id. Sent frames need at least two bytes for it, and
  // received ones need the full RESPONSE_SIZE, with byte 2 as the status. Shorter received bytes
  // appear only as hex.
  if (e.kind == LinkEvent::Kind::TX && e.bytes.size() > 1) add_command(fields, e.bytes[1]);
  if (e.kind == LinkEvent::Kind::RX && e.bytes.size() >= RESPONSE_SIZE) {
    add_command(fields, e.bytes[1]);
    fields["status"] = e.bytes[2];
    fields["status_name"] = status_name(e.bytes[2]);
    fields["valid"] = response_valid(e.bytes);
  }
  if (!e.message.empty()) fields["message"] = e.message;
  // Only a Discarded event carries a count, so the field is written for that kind alone.
  if (e.kind == LinkEvent::Kind::Discarded) fields["count"] = e.count;
  return fields;
}

Json text_field(std::string_view text) { return {{"text", text}}; }

// Always uses six decimals, so 1.5 becomes "1.500000".
std::string seconds_text(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.6f", seconds);
  return text.data();
}

// `head`, an object's first members as written here, then the members of
// `fields`: a time keeps its six decimals, where nlohmann writes the
// shortest form, and one dump a line keeps a flood's thousands cheap.
std::string with_fields(std::string head, const Json& fields) {
  const std::string rest = json_text(fields);
  // An empty fields object dumps as "{}", so no comma is added and only its '}' is appended. For
  // example, the head {"a":1 with fields {"b":2} gives {"a":1,"b":2}.
  if (rest.size() > 2) head += ',';
  head.append(rest, 1);  // its members and its '}'
  return head;
}

}  // namespace

std::string json_text(const Json& value) {
  // The replace handler writes invalid UTF-8 in the text as a replacement character instead of
  // throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string output_failure_text(int error) {
  return error == EPIPE ? std::string("standard output was closed")
                        : "standard output cannot be written: " +
                              std::error_code(error, std::generic_category()).message();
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
  // Events for which session::event_text returns nothing still reach JSON and the trace, but
  // produce no text line.
  if (const auto text = session::event_text(e)) line(e.time, *text);
}

void Output::message(std::string_view text) {
  json(steady_clock::now(), "message", text_field(text));
  line(steady_clock::now(), std::string(text));
}

void Output::error(std::string_view text) {
  // Errors go to stderr in every format, including Quiet and after stdout has failed, and stderr
  // is flushed each time.
  std::fprintf(err_, "hand_ctl: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(err_);
  json(steady_clock::now(), "error", text_field(text));
}

void Output::result(std::size_t line, int code) {
  json(steady_clock::now(), "result",
       {{"result", code == 0 ? "ok" : "failed"},
        {"code", code},
        {"meaning", exit_meaning(code)},
        {"line", line}});
}

void Output::exit(int code) {
  json(steady_clock::now(), "exit", {{"code", code}, {"meaning", exit_meaning(code)}});
}

void Output::planned(std::chrono::milliseconds at, std::string_view note, ByteView frame) {
  // Planned frames are never sent to the trace, because this method does not call json().
  if (format_ == Format::Quiet || out_failure_) return;
  const std::string bytes = frame.empty() ? "" : hex_bytes(frame);
  if (format_ == Format::Json) {
    Json fields = Json::object();
    if (!frame.empty()) {
      fields["bytes"] = bytes;
      // A non-empty planned frame is expected to hold its command id at byte 1.
      add_command(fields, frame[1]);
    }
    if (!note.empty()) fields["note"] = note;
    const std::string head =
        R"({"kind":"planned","at":)" + seconds_text(static_cast<double>(at.count()) / 1000);
    std::fprintf(out_, "%s\n", with_fields(head, fields).c_str());
  } else {
    // For example, a frame planned at 1500 ms prints as "    1.500 s  " followed by its bytes,
    // then two spaces and the note when there are both.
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

void Output::json(steady_clock::time_point at, std::string_view kind, const Json& fields) {
  // The record is not built at all when neither stdout nor a trace will receive it.
  if (format_ != Format::Json && trace_ == nullptr) return;
  std::string head = R"({"mono":)";
  // "mono" counts seconds from the steady clock's epoch, so it only orders and spaces events
  // within one run.
  head += seconds_text(std::chrono::duration<double>(at.time_since_epoch()).count());
  head += R"(,"wall":)";
  head += json_text(local_time(wall_time(at), "%Y-%m-%dT%H:%M:%S"));
  head += R"(,"kind":)";
  head += json_text(kind);
  const std::string line = with_fields(std::move(head), fields) + "\n";
  // After a stdout failure, later records still reach the trace file.
  if (format_ == Format::Json && !out_failure_) {
    std::fputs(line.c_str(), out_);
    flushed_out();
  }
  if (trace_ != nullptr) {
    std::fputs(line.c_str(), trace_);
    std::fflush(trace_);
  }
}

// Only the first failure is kept. An errno of zero is recorded as EIO, so the recorded failure is
// never zero.
bool Output::flushed_out() {
  if (std::fflush(out_) == 0 && std::ferror(out_) == 0) return true;
  if (!out_failure_) out_failure_ = errno != 0 ? errno : EIO;
  return false;
}

}  // namespace quenvaro::ctl
