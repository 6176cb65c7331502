// A session request sends exactly the one-shot command's frame, carries the
// angles on as a sequence does, moves from the angles carried to a target or
// a named pose, and is refused whole when anything is wrong.
#include "ctl/session_request.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using quenvaro::build_frame;
using quenvaro::ctl::command_step;
using quenvaro::ctl::ControlState;
using quenvaro::ctl::MoveStep;
using quenvaro::ctl::parse_command;
using quenvaro::ctl::parse_request;
using quenvaro::ctl::RunSettings;
using quenvaro::ctl::SendStep;
using quenvaro::ctl::SessionState;
using quenvaro::ctl::Want;
using quenvaro::session::JointAngles;
using quenvaro::session::MoveProfile;
using Words = std::vector<std::string>;

// Plays the part of the command line's settings: wait for an answer, with a 5000 ms limit on done.
// A request that names neither wait nor timeout keeps both.
const RunSettings DEFAULTS{Want::Answered, 5000ms};

// Parses one JSON line against the shared state and expects exactly one step. It takes that step
// as a SendStep, so std::get throws if it is a move. It then builds the wire frame from the step's
// id and payload, so the result can be compared byte for byte with the one-shot path.
quenvaro::Bytes request_frame(const std::string& line, SessionState& state) {
  const auto request = parse_request(line, state, DEFAULTS);
  EXPECT_EQ(request.steps.size(), 1U) << line;
  const auto& frame = std::get<SendStep>(request.steps.at(0));
  return build_frame(frame.id, frame.payload);
}

// Same as request_frame, but the single step must be a MoveStep, which is returned whole so its
// ends, duration and profile can be checked.
MoveStep request_move(const std::string& line, SessionState& state) {
  const auto request = parse_request(line, state, DEFAULTS);
  EXPECT_EQ(request.steps.size(), 1U) << line;
  return std::get<MoveStep>(request.steps.at(0));
}

// The one-shot path: parse_command then command_step. The ControlState is taken by reference, so
// angles set by one call are what the next finger command starts from.
quenvaro::Bytes one_shot_frame(const Words& words, ControlState& state) {
  const auto step = command_step(parse_command(words), state);
  return build_frame(step.id, step.payload);
}

// Pairs a JSON request with the words of the one-shot command that must give the identical frame.
struct SameFrame {
  const char* line;
  Words words;
};

TEST(SessionRequest, EachRequestSendsTheOneShotsFrameWithTheStateCarriedOn) {
  // In order, on one state each side: the finger after the angles moves only
  // its own two servos.
  const std::vector<SameFrame> cases = {
      {R"({"cmd":"gesture","name":"rock"})", {"rock"}},
      {R"({"cmd":"gesture","name":"嘲讽2"})", {"taunt2"}},
      {R"({"cmd":"side","side":"left"})", {"side", "left"}},
      {R"({"cmd":"angles","angles":[10,20,30,40,50,60,70,80]})",
       {"angles", "10", "20", "30", "40", "50", "60", "70", "80"}},
      {R"({"cmd":"finger","finger":"index","bend":30,"swing":90})",
       {"finger", "index", "--bend", "30", "--swing", "90"}},
      {R"({"cmd":"finger","finger":"中指","swing":70})", {"finger", "middle", "--swing", "70"}},
      {R"({"cmd":"finger","finger":"index"})", {"finger", "index"}},
      {R"({"cmd":"stop"})", {"stop"}},
      {R"({"cmd":"repeat"})", {"repeat"}},
      {R"({"cmd":"nop","wait":"none"})", {"nop"}},
  };
  // One state per path, each carried through the whole list in order. The finger lines depend on
  // the angles line before them, so the cases cannot be reordered.
  SessionState session_state;
  ControlState one_shot_state;
  for (const SameFrame& c : cases) {
    EXPECT_EQ(request_frame(c.line, session_state), one_shot_frame(c.words, one_shot_state))
        << c.line;
  }
}

TEST(SessionRequest, AMoveGoesFromTheAnglesCarriedToItsTargetOrAPoseByName) {
  SessionState state;
  const JointAngles grip = {10, 20, 30, 40, 50, 60, 70, 80};
  // Stores the angles under the name grip in the session's poses.
  const auto pose = parse_request(
      R"({"cmd":"pose","name":"grip","angles":[10,20,30,40,50,60,70,80]})", state, DEFAULTS);
  EXPECT_TRUE(pose.steps.empty());  // a pose sends nothing
  // With no frame to answer, the request's wait is Written rather than DEFAULTS' Answered.
  EXPECT_EQ(pose.settings.want, Want::Written);
  // Defining a pose leaves the carried angles alone; they are still the centred start.
  EXPECT_EQ(state.control.angles, quenvaro::session::CENTRED_ANGLES);

  // A move by pose name runs from the carried angles to the stored pose. "800ms" parses to 800 ms,
  // and with no profile given the move is Smooth.
  const MoveStep to_grip = request_move(R"({"cmd":"move","pose":"grip","over":"800ms"})", state);
  EXPECT_EQ(to_grip.from, quenvaro::session::CENTRED_ANGLES);
  EXPECT_EQ(to_grip.to, grip);
  EXPECT_EQ(to_grip.duration, 800ms);
  EXPECT_EQ(to_grip.profile, MoveProfile::Smooth);

  // The previous move's target became the carried angles, so this one starts from grip. "1.5s" is
  // 1500 ms. After it, a finger index bend 30 turns servos 0 and 1 from 90 into 120 and 60 and
  // keeps the 170 on servo 7.
  const MoveStep back = request_move(
      R"({"cmd":"move","angles":[90,90,90,90,90,90,90,170],"over":"1.5s","profile":"linear"})",
      state);
  EXPECT_EQ(back.from, grip);
  EXPECT_EQ(back.to, (JointAngles{90, 90, 90, 90, 90, 90, 90, 170}));
  EXPECT_EQ(back.duration, 1500ms);
  EXPECT_EQ(back.profile, MoveProfile::Linear);
  // The next command carries on from the move's end: the finger moves only
  // its own servos.
  EXPECT_EQ(
      request_frame(R"({"cmd":"finger","finger":"index","bend":30})", state),
      build_frame(quenvaro::CMD.at("direct"), quenvaro::Bytes{120, 60, 90, 90, 90, 90, 90, 170}));
}

TEST(SessionRequest, WaitAndTimeoutOverrideTheCommandLine) {
  SessionState state;
  // A request with neither wait nor timeout takes both from DEFAULTS.
  const auto plain = parse_request(R"({"cmd":"nop"})", state, DEFAULTS);
  EXPECT_EQ(plain.settings.want, Want::Answered);
  EXPECT_EQ(plain.settings.done_timeout, 5000ms);
  // "done" maps to Want::Done and "1.5s" to a 1500 ms done limit, replacing the 5000 ms for this
  // request only.
  const auto done = parse_request(
      R"({"cmd":"gesture","name":"rock","wait":"done","timeout":"1.5s"})", state, DEFAULTS);
  EXPECT_EQ(done.settings.want, Want::Done);
  EXPECT_EQ(done.settings.done_timeout, 1500ms);
  // "none" maps to Want::Written.
  EXPECT_EQ(parse_request(R"({"cmd":"stop","wait":"none"})", state, DEFAULTS).settings.want,
            Want::Written);
}

// The reason is matched as a substring of the exception's message, not the whole text.
struct Refused {
  const char* line;
  const char* reason;  // a part of the message
};

TEST(SessionRequest, AWrongRequestIsRefusedAndMovesNothing) {
  const std::vector<Refused> cases = {
      {R"({"name":"rock"})", "\"cmd\" is missing"},
      {R"({"cmd":"wave"})", "no command wave"},
      {R"({"cmd":7})", "\"cmd\" must be a string, not an integer"},
      {R"({"cmd":"gesture"})", "\"name\" is missing"},
      {R"({"cmd":"gesture","name":"stop"})", "no gesture stop"},
      {R"({"cmd":"gesture","name":"wave"})", "wave"},
      {R"({"cmd":"stop","name":"rock"})", "stop takes no \"name\""},
      {R"({"cmd":"angles","angles":[90,90,90]})", "ANGLES"},
      {R"({"cmd":"angles","angles":[90,90,90,90,90,90,90,181]})", "181"},
      {R"({"cmd":"angles","angles":"90"})", "\"angles\" must be an array of integers"},
      {R"({"cmd":"angles"})", "\"angles\" is missing"},
      {R"({"cmd":"finger","finger":"pinky"})", "pinky"},
      {R"({"cmd":"finger","finger":"index","bend":71})", "71"},
      {R"({"cmd":"finger","finger":"index","bend":"30"})", "\"bend\" must be an integer"},
      {R"({"cmd":"side","side":"up"})", "up"},
      {R"({"cmd":"nop","wait":"soon"})", "wait is none, ok or done, not soon"},
      {R"({"cmd":"nop","timeout":5})", "\"timeout\" must be a string"},
      {R"({"cmd":"nop","timeout":"5"})", "not a time: 5"},
      {R"({"cmd":"nop")", "not a command object"},
      {R"({"cmd":"move","angles":[90,90,90,90,90,90,90,90]})", "\"over\" is missing"},
      {R"({"cmd":"move","over":"1s"})", "\"angles\" is missing"},
      {R"({"cmd":"move","angles":[90,90,90,90,90,90,90,190],"over":"1s"})", "190"},
      {R"({"cmd":"move","angles":[90,90,90,90,90,90,90,90],"over":"soon"})", "not a time: soon"},
      {R"({"cmd":"move","angles":[90,90,90,90,90,90,90,90],"over":"1s","profile":"fast"})",
       "profile is smooth or linear, not fast"},
      {R"({"cmd":"move","pose":"wave","over":"1s"})", "no pose wave"},
      {R"({"cmd":"move","pose":"open","angles":[90,90,90,90,90,90,90,90],"over":"1s"})",
       "not both"},
      {R"({"cmd":"pose","name":"grip"})", "\"angles\" is missing"},
      {R"({"cmd":"pose","name":"rock","angles":[90,90,90,90,90,90,90,90]})", "not a pose name"},
      {R"({"cmd":"pose","name":"big grip","angles":[90,90,90,90,90,90,90,90]})", "not a pose name"},
      {R"({"cmd":"pose","name":"grip","angles":[90,90,90,90,90,90,90,90],"over":"1s"})",
       "pose takes no \"over\""},
  };
  for (const Refused& c : cases) {
    // A fresh state per case, with servo 0 set to 17 as a marker no valid step would leave, so any
    // partial change shows up.
    SessionState state;
    state.control.angles.at(0) = 17;
    // Only std::invalid_argument is caught. A request that is taken is reported through
    // ADD_FAILURE, and any other exception escapes and fails the test.
    try {
      parse_request(c.line, state, DEFAULTS);
      ADD_FAILURE() << "taken: " << c.line;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.line << " -> " << e.what();
    }
    // Refusal is all or nothing: the angles carried and the poses stay untouched even when the
    // fault comes after a valid part of the request.
    EXPECT_EQ(state.control.angles.at(0), 17) << c.line;
    EXPECT_TRUE(state.poses.empty()) << c.line;
  }
}

}  // namespace
