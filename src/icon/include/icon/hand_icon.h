// The Quenvaro hand as a window icon. Needs a QGuiApplication.
#pragma once

#include <QIcon>

namespace quenvaro {

// Drawn from the packaged SVG at the sizes window managers ask for, so no
// image plugin has to be installed for it.
QIcon hand_icon();

}  // namespace quenvaro
