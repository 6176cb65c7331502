/*
 * Strips Qt's own options from argv by matching each argument's name against a fixed table. The
 * name is what follows one or two dashes, up to any '='. A value-taking option written without '='
 * also drops the next argument.
 */
#include "cli/qt_arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quenvaro::cli {

namespace {
struct QtOption {
  std::string_view name;  // without its dash; Qt takes "-name" and "--name"
  bool takes_value;       // as "-name value" or "-name=value"
};

// QGuiApplication's, QApplication's and the X11 platform's options.
constexpr std::array<QtOption, 22> QT_OPTIONS = {{
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"geometry", true},
    {"title", true},           {"icon", true},
    {"display", true},         {"name", true},
    {"session", true},         {"style", true},
    {"stylesheet", true},      {"qmljsdebugger", true},
    {"fontengine", true},      {"reverse", false},
    {"widgetcount", false},    {"sync", false},
    {"nograb", false},         {"dograb", false},
}};

const QtOption* qt_option(std::string_view arg) {
  // A lone "-" or a word without a dash is never Qt's; "--" leaves an empty name that matches no
  // entry.
  if (arg.size() < 2 || arg[0] != '-') return nullptr;
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  // For "-style=fusion" the name is "style"; without '=' find gives npos and substr keeps the
  // whole rest.
  const std::string_view name = arg.substr(0, arg.find('='));
  const auto* found = std::find_if(QT_OPTIONS.begin(), QT_OPTIONS.end(),
                                   [name](const QtOption& o) { return o.name == name; });
  return found == QT_OPTIONS.end() ? nullptr : found;
}
}  // namespace

std::vector<std::string> without_qt_options(int argc, const char* const* argv) {
  std::vector<std::string> own;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const QtOption* qt = qt_option(arg);
    if (qt == nullptr) {
      own.emplace_back(arg);
    } else if (qt->takes_value && arg.find('=') == std::string_view::npos) {
      // Skips the value word too, as in "-platform offscreen"; a value-taking option last on the
      // line just ends the loop.
      ++i;  // its value
    }
  }
  return own;
}

}  // namespace quenvaro::cli
