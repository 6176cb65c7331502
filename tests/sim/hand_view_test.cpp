// Renders the drawn hand offscreen for every gesture's pose, the slider ends
// of every servo and the corners of the console's bend and swing control,
// for both hands and several view sizes, and checks that each picture stays
// inside its view and off every text; and that the readout and the drawing
// show each end of the console's bend slider as the console names it.
// QUENVARO_HAND_VIEW_PNGS=<dir> also saves the whole view of each pose
// there, to be looked at.
#include "sim/window/hand_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hand/hand.h"
#include "sim/core/differential.h"
#include "sim/core/gestures.h"
#include "sim/window/hand_geometry.h"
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

// The ends of the console's sliders: the bend slider runs from -70 at its
// left end, labelled 弯曲, to 70 at its right end, labelled 伸直; the swing
// slider from 60 to 120.
constexpr int BEND_END = -70;
constexpr int STRAIGHTEN_END = 70;
constexpr int SWING_RIGHT_END = 60;
constexpr int SWING_LEFT_END = 120;

// The angles the console sends for one bend and swing, every finger alike:
// the hand's mixing, each joint clamped to the servos' range.
Angles console_sends(int flex, int swing) {
  const auto [joint1, joint2] = hand::finger_joints(swing, flex);
  Angles a{};
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    a[hand::joint1_servo(f)] = std::clamp(joint1, hand::ANGLE_MIN, hand::ANGLE_MAX);
    a[hand::joint2_servo(f)] = std::clamp(joint2, hand::ANGLE_MIN, hand::ANGLE_MAX);
  }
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
  // The corners of the console's bend and swing control, every finger at once.
  for (const int flex : {BEND_END, STRAIGHTEN_END}) {
    for (const int swing : {SWING_RIGHT_END, SWING_LEFT_END}) {
      out.push_back({"flex" + std::to_string(flex) + "_swing" + std::to_string(swing),
                     console_sends(flex, swing)});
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
  // The widest numbers: three digits of a joint, two of a bend.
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

// Each end of the console's bend slider is named in the readout by the word
// the console puts at that end, whatever the swing.
TEST_F(HandViewTest, ReadoutNamesTheBendSlidersEndAsTheConsoleDoes) {
  struct Case {
    int flex;
    const char* word;
  };
  for (const Case& c : {Case{BEND_END, "弯曲"}, Case{STRAIGHTEN_END, "伸直"}, Case{0, "伸直"}}) {
    for (const int swing : {SWING_RIGHT_END, 90, SWING_LEFT_END}) {
      const Angles angles = console_sends(c.flex, swing);
      for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
        const QString expected = QString::fromUtf8(hand::FINGERS[f].label) + QStringLiteral("  ") +
                                 QString::fromUtf8(c.word) + QLatin1Char(' ');
        const QString line = side_label(f, angles)[0];
        EXPECT_TRUE(line.startsWith(expected))
            << line.toStdString() << " for flex " << c.flex << ", swing " << swing;
      }
    }
  }
  EXPECT_EQ(side_label(1, console_sends(BEND_END, 90))[0], QStringLiteral("中指  弯曲 70°"));
  EXPECT_EQ(side_label(1, console_sends(STRAIGHTEN_END, 90))[0], QStringLiteral("中指  伸直 70°"));
  EXPECT_EQ(side_label(1, console_sends(-3, 90))[0], QStringLiteral("中指  弯曲 3°"));
}

// Straightened past straight a finger is drawn straight, tilted back at its
// knuckle (away from the palm, -y in the side view), not curved backwards;
// bent, it curls toward the palm.
TEST_F(HandViewTest, StraightenedFingerIsDrawnStraightAndTiltedBack) {
  const auto pose_at = [](int flex, std::size_t f) {
    const Angles a = console_sends(flex, 90);
    return finger_pose(a[hand::joint1_servo(f)], a[hand::joint2_servo(f)]);
  };
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    SCOPED_TRACE(f);
    const FingerSegments straight = side_finger(f, pose_at(STRAIGHTEN_END, f));
    const QPointF inner = straight.mid - straight.base;
    const QPointF outer = straight.tip - straight.mid;
    const double cross = inner.x() * outer.y() - inner.y() * outer.x();
    EXPECT_NEAR(cross / (std::hypot(inner.x(), inner.y()) * std::hypot(outer.x(), outer.y())), 0,
                1e-9);
    EXPECT_LT(straight.tip.y(), 0);
    EXPECT_GT(straight.tip.x(), 0);
    EXPECT_FALSE(front_finger(f, pose_at(STRAIGHTEN_END, f)).tip_folded);

    const FingerSegments bent = side_finger(f, pose_at(BEND_END, f));
    EXPECT_GT(bent.mid.y(), 0);
    EXPECT_GT(bent.tip.y(), bent.mid.y());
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
