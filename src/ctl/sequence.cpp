#include "ctl/sequence.h"

#include <charconv>
#include <memory>
#include <sstream>
#include <variant>
#include <vector>

#include "ctl/command_words.h"

namespace quenvaro::ctl {

namespace {

struct Loop;
using Item = std::variant<Command, SleepStep, WaitStep, std::unique_ptr<Loop>>;

struct Loop {
  std::size_t count = 0;
  int line = 0;
  std::vector<Item> body;
  std::size_t steps = 0;  // unrolled
};

std::size_t steps_of(const std::vector<Item>& items) {
  std::size_t n = 0;
  for (const Item& item : items) {
    const auto* loop = std::get_if<std::unique_ptr<Loop>>(&item);
    n += loop ? (*loop)->steps : 1;
  }
  return n;
}

// The steps of a loop, or more than MAX_PLAN_STEPS when that many or more.
std::size_t unrolled(std::size_t count, std::size_t body) {
  if (body != 0 && count > MAX_PLAN_STEPS / body) return MAX_PLAN_STEPS + 1;
  return count * body;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::chrono::milliseconds duration_word(const std::string& word) {
  const auto time = parse_duration(word);
  if (!time) throw std::invalid_argument("not a time: " + word + " (say 250ms or 1.5s)");
  return *time;
}

std::size_t loop_count(const std::vector<std::string>& words) {
  if (words.size() != 2) throw std::invalid_argument("loop takes one count: loop N");
  std::size_t n = 0;
  const std::string& w = words[1];
  const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), n);
  if (ec != std::errc() || ptr != w.data() + w.size() || n == 0 || n > MAX_PLAN_STEPS) {
    throw std::invalid_argument("not a loop count: " + w);
  }
  return n;
}

WaitStep wait_step(const std::vector<std::string>& words) {
  if (words.size() < 2 || words.size() > 3 || (words[1] != "ok" && words[1] != "done")) {
    throw std::invalid_argument("say wait ok or wait done, with a time if wanted");
  }
  WaitStep wait{words[1] == "ok" ? Want::Answered : Want::Done, std::nullopt};
  if (words.size() == 3) wait.timeout = duration_word(words[2]);
  return wait;
}

class Parser {
 public:
  explicit Parser(std::string file_name) : file_(std::move(file_name)) {}

  std::vector<Item> read(std::istream& in) {
    std::vector<std::unique_ptr<Loop>> open;  // innermost last
    std::vector<Item> top;
    for (std::string line; std::getline(in, line);) {
      ++line_;
      const std::vector<std::string> words = words_of(line);
      if (words.empty()) continue;
      std::vector<Item>& into = open.empty() ? top : open.back()->body;
      try {
        if (words[0] == "loop") {
          open.push_back(std::make_unique<Loop>(Loop{loop_count(words), line_, {}}));
        } else if (words[0] == "end") {
          if (words.size() != 1) throw std::invalid_argument("end takes nothing after it");
          if (open.empty()) throw std::invalid_argument("end without its loop");
          std::unique_ptr<Loop> done = std::move(open.back());
          open.pop_back();
          done->steps = unrolled(done->count, steps_of(done->body));
          if (done->steps > MAX_PLAN_STEPS) fail(done->line, too_long());
          (open.empty() ? top : open.back()->body).emplace_back(std::move(done));
        } else if (words[0] == "sleep") {
          if (words.size() != 2) throw std::invalid_argument("sleep takes one time: sleep 250ms");
          into.emplace_back(SleepStep{duration_word(words[1])});
        } else if (words[0] == "wait") {
          into.emplace_back(wait_step(words));
        } else {
          into.emplace_back(parse_command(words));
        }
      } catch (const SequenceError&) {
        throw;
      } catch (const std::invalid_argument& e) {
        fail(line_, e.what());
      }
    }
    if (!open.empty()) fail(open.back()->line, "loop without its end");
    if (steps_of(top) > MAX_PLAN_STEPS) fail(line_, too_long());
    return top;
  }

  void expand(const std::vector<Item>& items, ControlState& state, Plan& plan) const {
    for (const Item& item : items) {
      if (const auto* loop = std::get_if<std::unique_ptr<Loop>>(&item)) {
        for (std::size_t i = 0; i < (*loop)->count; ++i) expand((*loop)->body, state, plan);
      } else if (const auto* command = std::get_if<Command>(&item)) {
        plan.steps.emplace_back(command_step(*command, state));
      } else if (const auto* sleep = std::get_if<SleepStep>(&item)) {
        plan.steps.emplace_back(*sleep);
      } else {
        plan.steps.emplace_back(std::get<WaitStep>(item));
      }
    }
  }

 private:
  static std::string too_long() { return "more than " + std::to_string(MAX_PLAN_STEPS) + " steps"; }

  [[noreturn]] void fail(int line, const std::string& reason) const {
    throw SequenceError(file_ + ":" + std::to_string(line) + ": " + reason);
  }

  std::string file_;
  int line_ = 0;
};

}  // namespace

Plan parse_sequence(std::istream& in, const std::string& file_name) {
  Parser parser(file_name);
  const std::vector<Item> items = parser.read(in);
  Plan plan;
  ControlState state;
  parser.expand(items, state, plan);
  return plan;
}

}  // namespace quenvaro::ctl
