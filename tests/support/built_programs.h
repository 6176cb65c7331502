// Where this build put the programs the tests start. Only
// built_programs.cpp is compiled with the build folder in it, so every other
// test object is the same in any clone and ccache reuses it.
#pragma once

#include <string>

namespace quenvaro::testing {

const std::string& hand_sim_path();
const std::string& hand_ctl_path();
// Only in a build with the console.
const std::string& hand_gui_path();

}  // namespace quenvaro::testing
