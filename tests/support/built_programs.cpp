/*
 * Returns the program paths the build passes in as macros, each kept in a function-local static
 * made on first call; hand_gui_path exists only when HAND_GUI_PATH is defined.
 */
#include "support/built_programs.h"

namespace quenvaro::testing {

const std::string& hand_sim_path() {
  static const std::string path = HAND_SIM_PATH;
  return path;
}

const std::string& hand_ctl_path() {
  static const std::string path = HAND_CTL_PATH;
  return path;
}

#ifdef HAND_GUI_PATH
const std::string& hand_gui_path() {
  static const std::string path = HAND_GUI_PATH;
  return path;
}
#endif

}  // namespace quenvaro::testing
