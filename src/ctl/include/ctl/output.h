// What hand_ctl prints. Text: the console's log lines with milliseconds,
// "[HH:MM:SS.mmm] 发送: AA 01 00 01", on stdout; JSON: one object a line per
// event; quiet: nothing but errors. Errors always go to stderr as
// "hand_ctl: <reason>". A trace file, when given, gets the JSON objects
// whatever the format. Every line is flushed as written, for pipes; once a
// write to stdout fails (its reader gone: EPIPE, with SIGPIPE ignored), the
// error is kept for out_failure() and nothing more is written there.
// Not thread-safe: the main thread prints.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "link/link_event.h"

namespace quenvaro::ctl {

enum class Format { Text, Json, Quiet };

class Output {
 public:
  // `trace`: nullptr for none; not closed here.
  explicit Output(Format format, std::FILE* out = stdout, std::FILE* err = stderr,
                  std::FILE* trace = nullptr)
      : format_(format), out_(out), err_(err), trace_(trace) {}
  // The library gives its events to the program instead (src/api).
  virtual ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // A link event, in the console's words (text) or decoded (JSON).
  virtual void event(const LinkEvent& event);
  // One of the console's own lines ("已连接 <port>", "未收到响应: ...").
  virtual void message(std::string_view text);
  // On stderr in every format; in JSON also as an "error" object.
  virtual void error(std::string_view text);
  // JSON and trace only: how the session's request on input line `line`
  // (0: the probe) ended, "ok" or "failed", with its exit code and meaning.
  void result(std::size_t line, int code);
  // JSON and trace only: the last object, with the exit code and its meaning.
  void exit(int code);
  // A frame of a dry run, `at` after the first; id and bytes as for an event.
  void planned(std::chrono::milliseconds at, std::string_view note, ByteView frame);
  Format format() const { return format_; }
  // The errno of the first write to stdout that failed, if one has.
  std::optional<int> out_failure() const { return out_failure_; }

 private:
  // Flushes a write to stdout and keeps its failure; false once one failed.
  bool flushed_out();

  void line(std::chrono::steady_clock::time_point at, const std::string& text);
  void json(std::chrono::steady_clock::time_point at, std::string_view kind,
            const nlohmann::ordered_json& fields);

  Format format_;
  std::FILE* out_;
  std::FILE* err_;
  std::FILE* trace_;
  std::optional<int> out_failure_;
};

// `value` as one line of compact JSON, members in the order given, text as
// UTF-8 (a byte that is not becomes U+FFFD).
std::string json_text(const nlohmann::ordered_json& value);

// Why a run ends once a write to stdout failed with errno `error`.
std::string output_failure_text(int error);

// "[HH:MM:SS.mmm] " in local time.
std::string time_stamp(std::chrono::system_clock::time_point at);

}  // namespace quenvaro::ctl
