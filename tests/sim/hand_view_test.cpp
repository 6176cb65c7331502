// Renders the drawn hand offscreen for every gesture's pose, the slider ends
// of every servo and the corners of the console's bend and swing control,
// for both hands and several view sizes, and checks that each picture stays
// inside its view and off every text. QUENVARO_HAND_VIEW_PNGS=<dir> also
// saves the whole view of each pose there, to be looked at.
#include "sim/window/hand_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "sim/core/gestures.h"
#include "sim/window/hand_layout.h"
#include "sim/window/hand_painter.h"

namespace quenvaro::sim {
namespace {

struct NamedPose {
  std::string name;
  Angles angles;
};

Angles all_at(double angle) {
  Angles a{};
  a.fill(angle);
  return a;
}

std::vector<NamedPose> poses() {
  std::vector<NamedPose> out = {
      {"start", all_at(90)}, {"all_0", all_at(0)}, {"all_180", all_at(180)}};
  for (const Gesture& g : gestures()) {
    Angles a{};
    std::copy(g.pose.begin(), g.pose.end(), a.begin());
    out.push_back({command_name(g.command), a});
  }
  for (std::size_t servo = 0; servo < SERVO_COUNT; ++servo) {
    for (const double end : {0.0, 180.0}) {
      Angles a = all_at(90);
      a[servo] = end;
      out.push_back({"servo" + std::to_string(servo) + "_at_" + std::to_string(int(end)), a});
    }
  }
  // The console's bend (-70..70) and swing (60..120) sliders at their ends,
  // every finger at once: joint 1 = swing + flex, joint 2 = swing - flex.
  for (const int flex : {-70, 70}) {
    for (const int swing : {60, 120}) {
      Angles a{};
      for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
        a[2 * f] = std::clamp(swing + flex, 0, 180);
        a[2 * f + 1] = std::clamp(swing - flex, 0, 180);
      }
      out.push_back({"flex" + std::to_string(flex) + "_swing" + std::to_string(swing), a});
    }
  }
  return out;
}

// The smallest rectangle holding every pixel that was painted.
QRectF painted_bounds(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRectF(left, top, right - left + 1, bottom - top + 1);
}

QRectF render(const QSize& size, const std::function<void(QPainter&)>& paint) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  p.end();
  return painted_bounds(image);
}

std::string text(const QRectF& r) {
  return "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ") to (" +
         std::to_string(r.right()) + ", " + std::to_string(r.bottom()) + ")";
}

class HandViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static std::string name = "hand_view_test";
    static std::array<char*, 2> argv{name.data(), nullptr};
    static QApplication app(argc, argv.data());
  }

  // The picture is inside its view and clear of every text of the layout.
  static void expect_clear(const QRectF& drawn, const QRectF& view, const HandLayout& layout,
                           const std::string& what) {
    ASSERT_FALSE(drawn.isEmpty()) << what << ": nothing drawn";
    EXPECT_TRUE(view.contains(drawn))
        << what << ": drawn " << text(drawn) << ", view " << text(view);
    std::vector<QRectF> texts = {layout.title};
    texts.insert(texts.end(), layout.side_labels.begin(), layout.side_labels.end());
    for (const QRectF& text : texts) EXPECT_FALSE(drawn.intersects(text)) << what;
  }
};

// The view's smallest size, the simulator's start (beside the console on a
// 1366 x 768 screen), the window at 800 px wide, and a large window.
const std::vector<QSize> SIZES = {{540, 260}, {600, 330}, {780, 420}, {1200, 700}};

TEST_F(HandViewTest, EveryPoseStaysInsideItsViewAndOffTheTexts) {
  const QFontMetricsF font(QApplication::font());
  for (const QSize& size : SIZES) {
    const HandLayout layout = hand_layout(size, font);
    for (const Side side : {Side::Right, Side::Left}) {
      for (const NamedPose& pose : poses()) {
        const std::string what = pose.name + (side == Side::Left ? " left " : " right ") +
                                 std::to_string(size.width()) + "x" + std::to_string(size.height());
        expect_clear(
            render(size,
                   [&](QPainter& p) { paint_front_view(p, layout.front, pose.angles, side); }),
            layout.front, layout, what + " front");
        for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
          expect_clear(
              render(size,
                     [&](QPainter& p) { paint_side_view(p, layout.sides[f], f, pose.angles); }),
              layout.sides[f], layout, what + " side " + std::to_string(f));
        }
      }
    }
  }
}

TEST_F(HandViewTest, TextsFitTheirRectangles) {
  const QFontMetricsF font(QApplication::font());
  const HandLayout layout = hand_layout(SIZES.front(), font);
  for (const Side side : {Side::Right, Side::Left}) {
    EXPECT_LE(font.horizontalAdvance(front_title(side)), layout.title.width());
  }
  // The widest numbers: three digits, and a minus sign for a finger bent back.
  for (const Angles& angles : {all_at(180), Angles{180, 0, 180, 0, 180, 0, 180, 0}}) {
    for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
      for (const QString& line : side_label(f, angles)) {
        EXPECT_LE(font.horizontalAdvance(line), layout.side_labels[f].width())
            << line.toStdString();
      }
      EXPECT_LE(2 * font.height(), layout.side_labels[f].height());
    }
  }
}

TEST_F(HandViewTest, SavesPicturesWhenAsked) {
  const QString dir = qEnvironmentVariable("QUENVARO_HAND_VIEW_PNGS");
  if (dir.isEmpty()) GTEST_SKIP() << "QUENVARO_HAND_VIEW_PNGS not set";
  QDir().mkpath(dir);
  HandView view;
  view.resize(SIZES[1]);
  for (const Side side : {Side::Right, Side::Left}) {
    for (const NamedPose& pose : poses()) {
      view.show_hand(pose.angles, side);
      const QString name = QString::fromStdString(pose.name) + (side == Side::Left ? "_L" : "_R");
      EXPECT_TRUE(view.grab().save(dir + '/' + name + ".png"));
    }
  }
}

}  // namespace
}  // namespace quenvaro::sim
