// quenvaro::Hand against the headless simulator: what reaches the board (its
// --record), each way a call fails and its category, stop() from a second
// thread, the stop of a Hand dying in unwinding, and the exclusive open.
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGTERM is POSIX
#include <sys/eventfd.h>
#include <unistd.h>

#include <quenvaro/hand.h>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/built_programs.h"
#include "support/contains.h"
#include "support/ctl_process.h"
#include "support/eventually.h"
#include "support/sim_process.h"

namespace {

using quenvaro::testing::contains;
using namespace std::chrono_literals;
using quenvaro::Errc;
using quenvaro::Hand;
using quenvaro::Wait;
using quenvaro::testing::CtlProcess;
using quenvaro::testing::eventually;
using quenvaro::testing::read_lines;
using quenvaro::testing::SimProcess;
using quenvaro::testing::TempDir;
using Lines = std::vector<std::string>;

// The record holds each frame as spaced hex bytes. NOP is the open's probe frame; ROCK and STOP
// are what gesture("rock") and stop() send.
const std::string NOP = "AA 00 00 00";
const std::string ROCK = "AA 01 00 01";
const std::string STOP = "AA FF 00 FF";

// Empty when nothing is recorded, so a comparison with STOP fails until a frame arrives.
std::string last(const Lines& frames) { return frames.empty() ? "" : frames.back(); }

// The error category a call failed with, and its reason.
struct Failure {
  std::optional<Errc> errc;
  std::string reason;
};

// errc stays empty when the call does not throw; only quenvaro::Error is caught, so any other
// exception fails the test.
Failure failure_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const quenvaro::Error& e) {
    return {e.errc(), e.what()};
  }
  return {};
}

class HandApi : public ::testing::Test {
 protected:
  void start_sim(std::vector<std::string> flags = {}) {
    // The simulator runs without a window and writes each received frame to record_, one per line.
    flags.insert(flags.end(), {"--headless", "--record", record_.string()});
    sim_.emplace(quenvaro::testing::hand_sim_path(), dir_.path(), flags);
    // The first line the simulator prints is taken as the port to open.
    port_ = sim_->first_line();
    ASSERT_FALSE(port_.empty()) << "the simulator published no port";
  }

  // What the board has received so far.
  Lines frames() const { return read_lines(record_); }
  // The frames after the probe's nops.
  Lines commanded() const {
    Lines all = frames();
    // Only the leading run of NOPs is dropped; e.g. {NOP, NOP, ROCK, NOP} becomes {ROCK, NOP}.
    all.erase(all.begin(),
              std::find_if(all.begin(), all.end(), [](const std::string& f) { return f != NOP; }));
    return all;
  }

  TempDir dir_;
  std::filesystem::path record_ = dir_.path() / "received.txt";
  std::optional<SimProcess> sim_;
  std::string port_;
};

TEST_F(HandApi, EachCallSendsTheToolsFramesAndReturnsWhatHappened) {
  start_sim();
  Hand hand{port_};
  EXPECT_EQ(hand.port(), port_);
  const quenvaro::Result rock = hand.gesture("石头", Wait::done());
  EXPECT_EQ(rock.command, 0x01);
  EXPECT_EQ(rock.status, 0x00);
  EXPECT_TRUE(rock.done);
  EXPECT_FALSE(hand.side("left").done);
  hand.finger("index", 30, std::nullopt);
  const quenvaro::Result moved = hand.move({40, 40, 40, 40, 40, 40, 40, 40}, 100ms);
  EXPECT_EQ(moved.command, 0xF0);
  hand.stop();
  const Lines got = commanded();
  ASSERT_GE(got.size(), 5u);
  EXPECT_EQ(got[0], ROCK);
  EXPECT_EQ(got[1], "AA F1 01 02 F2");
  // The finger's mixing from the centred angles, then the move's frames to
  // its exact target, then the stop.
  EXPECT_EQ(got[2].substr(0, 9), "AA F0 08 ");
  // 0x28 is 40, the move's target for all eight servos; only the move's last frame is checked
  // exactly.
  EXPECT_EQ(got[got.size() - 2], "AA F0 08 28 28 28 28 28 28 28 28 F8");
  EXPECT_EQ(got.back(), STOP);
}

// What a call refuses before anything goes out: nothing reaches the board.
TEST_F(HandApi, AWrongCallIsUsageAndSendsNothing) {
  start_sim();
  Hand hand{port_};
  // Each entry pairs a text the reason must contain with a call refused as Usage. The calls are an
  // unknown command, a non-gesture, an angle of 181, an unknown pose, an unknown finger, and a
  // sequence with a bad second line.
  const std::vector<std::pair<const char*, std::function<void()>>> wrong{
      {"unknown command 'wave'", [&] { hand.gesture("wave"); }},
      {"not a gesture", [&] { hand.gesture("stop"); }},
      {"181",
       [&] {
         hand.angles({90, 90, 90, 181, 90, 90, 90, 90});
       }},
      {"181",
       [&] {
         hand.move({181, 90, 90, 90, 90, 90, 90, 90}, 1s);
       }},
      {"no pose grip", [&] { hand.move("grip", 1s); }},
      {"pinky", [&] { hand.finger("pinky", 10, 90); }},
      {"<sequence>:2:", [&] { hand.run("rock\nwobble\n"); }},
  };
  for (const auto& [reason, call] : wrong) {
    const Failure f = failure_of(call);
    EXPECT_EQ(f.errc, Errc::Usage) << reason;
    EXPECT_TRUE(contains(f.reason, reason)) << f.reason;
  }
  std::error_code ec;
  // The error_code overload reports instead of throwing: the Result says nothing was written, and
  // last_error keeps the reason.
  EXPECT_FALSE(hand.gesture("wave", Wait{}, ec).written);
  EXPECT_EQ(ec, Errc::Usage);
  EXPECT_TRUE(contains(hand.last_error(), "wave"));
  EXPECT_EQ(commanded(), Lines{});
}

TEST_F(HandApi, TheBoardsFailuresHaveTheToolsCategories) {
  start_sim();
  {
    Hand hand{port_};
    hand.gesture("rock");
    // A second gesture while the first still runs is refused by the board as busy.
    const Failure busy = failure_of([&] { hand.gesture("paper"); });
    EXPECT_EQ(busy.errc, Errc::Refused);
    EXPECT_TRUE(contains(busy.reason, "忙")) << busy.reason;

    hand.stop();
    // A 1 ms wait for 完成 runs out, so the call fails as NotDone.
    const Failure late = failure_of([&] { hand.gesture("scissors", Wait::done(1ms)); });
    EXPECT_EQ(late.errc, Errc::NotDone);
    EXPECT_TRUE(contains(late.reason, "完成")) << late.reason;
    // The hand would go on moving: the stop went out after it.
    EXPECT_TRUE(eventually([&] { return last(frames()) == STOP; }, 5s));
  }
  ::kill(sim_->pid(), SIGUSR1);  // 不应答
  // Each new Hand's open is retried until the simulator has stopped answering its probe.
  EXPECT_TRUE(eventually(
      [&] { return failure_of([&] { Hand hand{port_}; }).errc == Errc::NoAnswer; }, 10s, 0ms));
  const Failure none = failure_of([&] { Hand hand{dir_.path().string() + "/no-such-port"}; });
  EXPECT_EQ(none.errc, Errc::CannotOpen);
  EXPECT_TRUE(contains(none.reason, "no-such-port")) << none.reason;
}

TEST_F(HandApi, ALostLinkIsLinkLostForEveryCallAfter) {
  // The simulator hangs up on its own; nop is retried every 50 ms until one fails.
  start_sim({"--hang-up-after", "200"});
  Hand hand{port_};
  std::optional<Errc> first;
  EXPECT_TRUE(eventually(
      [&] {
        first = failure_of([&] { hand.nop(); }).errc;
        return first.has_value();
      },
      10s, 50ms));
  EXPECT_EQ(first, Errc::LinkLost);
  EXPECT_EQ(failure_of([&] { hand.gesture("rock"); }).errc, Errc::LinkLost);
  // The link's own end, with the port's reason, beside the call's error.
  const std::vector<quenvaro::Event> events = hand.take_events();
  const auto lost = std::find_if(events.begin(), events.end(), [](const quenvaro::Event& e) {
    return e.kind == quenvaro::Event::Kind::Lost;
  });
  ASSERT_NE(lost, events.end());
  EXPECT_FALSE(lost->reason.empty());
  EXPECT_TRUE(contains(lost->text, lost->reason)) << lost->text;
}

TEST_F(HandApi, StopFromAnotherThreadIsTheNextFrameOfTheCallWaiting) {
  start_sim();
  Hand hand{port_};
  std::thread stopper([&] {
    // The stop goes out once ten frames have been recorded, well inside the 10 s move.
    eventually([&] { return commanded().size() >= 10; }, 20s);
    hand.stop();
  });
  const Failure f = failure_of([&] {
    hand.move({0, 180, 0, 180, 0, 180, 0, 180}, 10s, quenvaro::Profile::Linear, Wait::done());
  });
  stopper.join();
  EXPECT_EQ(f.errc, Errc::Stopped);
  EXPECT_TRUE(eventually([&] { return last(commanded()) == STOP; }, 5s));
  const Lines got = commanded();
  ASSERT_GE(got.size(), 11u);
  EXPECT_EQ(got.back(), STOP);
  // Far from the move's end (some 900 frames), and nothing after the stop.
  EXPECT_LT(got.size(), 300u);
  // Exactly one stop, so the failing move sent no second one of its own.
  EXPECT_EQ(std::count(got.begin(), got.end(), STOP), 1);
  // The Hand goes on.
  EXPECT_EQ(hand.gesture("rock").status, 0x00);
}

TEST_F(HandApi, OnlyAHandDyingInUnwindingSendsTheStop) {
  start_sim();
  {
    Hand hand{port_};
    hand.gesture("rock");
  }
  // A Hand leaving scope normally sends nothing beyond its gesture.
  EXPECT_EQ(commanded(), Lines{ROCK});
  try {
    Hand hand{port_};
    hand.gesture("paper", Wait::none());
    // Thrown while the Hand lives, so its destructor runs during unwinding and sends the stop.
    throw std::runtime_error("the program's own failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(eventually([&] { return last(commanded()) == STOP; }, 5s));
}

TEST_F(HandApi, ASecondHandOnThePortIsRefusedNamingTheHolder) {
  start_sim();
  {
    Hand first{port_};
    std::error_code ec;
    // The error_code constructor leaves the second Hand closed instead of throwing; its calls keep
    // failing as CannotOpen while the first Hand works.
    Hand second{port_, ec};
    EXPECT_EQ(ec, Errc::CannotOpen);
    EXPECT_TRUE(contains(second.last_error(), "已被其他程序占用")) << second.last_error();
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(failure_of([&] { second.nop(); }).errc, Errc::CannotOpen);
    EXPECT_EQ(first.nop().status, 0x00);
  }
  // Held by another program: it is named.
  const auto path = dir_.path() / "hold.txt";
  // A sleeping script keeps hand_ctl holding the port while the test tries to open it.
  std::ofstream(path) << "sleep 20s\n";
  const std::size_t before = frames().size();
  CtlProcess holder(quenvaro::testing::hand_ctl_path(), dir_.path(),
                    {"-p", port_, "run", path.string()});
  // New frames show hand_ctl has opened the port before the refused open.
  EXPECT_TRUE(eventually([&] { return frames().size() > before; }, 10s));  // its probe
  const Failure refused = failure_of([&] { Hand hand{port_}; });
  EXPECT_EQ(refused.errc, Errc::CannotOpen);
  EXPECT_TRUE(contains(refused.reason, "hand_ctl，pid ")) << refused.reason;
}

TEST_F(HandApi, EventsComeToTheHandlerOrWaitToBeTaken) {
  start_sim();
  Hand hand{port_};
  // Drops the events the open's probe left queued, so seen starts with the gesture's own.
  hand.take_events();  // the probe's
  std::vector<quenvaro::Event> seen;
  hand.on_event([&seen](const quenvaro::Event& e) { seen.push_back(e); });
  hand.gesture("rock");
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, quenvaro::Event::Kind::Sent);
  EXPECT_EQ(seen[0].text, "发送: " + ROCK);
  EXPECT_EQ(seen[1].kind, quenvaro::Event::Kind::Received);
  EXPECT_EQ(seen[1].command, 0x01);
  EXPECT_EQ(seen[1].status, 0x00);
  // Without a handler the 完成 that comes after the call waits for polling.
  hand.on_event({});
  bool done = false;
  EXPECT_TRUE(eventually(
      [&] {
        for (const quenvaro::Event& e : hand.take_events()) done = done || e.status == 0x10;
        return done;
      },
      10s));
}

// The program's cancel descriptor: readable, it ends the probe with nothing
// but nops sent, and a call with the stop; the open's own events come to
// the handler given with it.
TEST_F(HandApi, OptionsGiveTheOpensEventsAndACancelThatStops) {
  start_sim();
  // Non-blocking eventfd: writing 1 makes it readable, which the Hand takes as the cancel.
  const int cancel = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(cancel, 0);
  const auto fire = [cancel] {
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(cancel, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  };
  std::vector<quenvaro::Event> seen;
  quenvaro::Options options{[&seen](const quenvaro::Event& e) { seen.push_back(e); }, cancel};

  fire();
  EXPECT_EQ(failure_of([&] { Hand hand{port_, options}; }).errc, Errc::Stopped);
  EXPECT_TRUE(commanded().empty());

  std::uint64_t count = 0;
  // Reading resets the counter, so the next open is not cancelled.
  ASSERT_EQ(::read(cancel, &count, sizeof count), static_cast<ssize_t>(sizeof count));
  seen.clear();
  Hand hand{port_, options};
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, quenvaro::Event::Kind::Message);
  EXPECT_EQ(seen[0].text, "已连接 " + port_);
  EXPECT_EQ(seen[1].text, "发送: " + NOP);

  std::thread canceller([&] {
    // Fires once ROCK reaches the board, while the gesture still waits for 完成.
    eventually([&] { return !commanded().empty(); }, 20s);
    fire();
  });
  const Failure f = failure_of([&] { hand.gesture("rock", Wait::done()); });
  canceller.join();
  EXPECT_EQ(f.errc, Errc::Stopped);
  // The board gets exactly the gesture, then the stop.
  EXPECT_TRUE(eventually([&] { return commanded() == Lines{ROCK, STOP}; }, 5s)) << last(frames());
  ::close(cancel);
}

}  // namespace
