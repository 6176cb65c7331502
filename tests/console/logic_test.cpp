// The pure parts of the console: log texts, finger mixing and the angles of
// `direct` frames.
#include <QTest>

#include "console/log_format.h"
#include "console_fixture.h"
#include "session/event_text.h"
#include "session/finger_mixing.h"

using quenvaro::Bytes;
using quenvaro::LinkEvent;
using namespace quenvaro::console;
using namespace quenvaro::session;

// Registers LinkEvent::Kind with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(LinkEvent::Kind)

class LogicTest : public QObject {
  Q_OBJECT

 private slots:
  // Hours, minutes and seconds are each padded to two digits in brackets before the text, so
  // 9:05:07 becomes "[09:05:07]".
  void logLineHasTwoDigitTimeStamp() {
    QCOMPARE(log_line(QTime(9, 5, 7), QStringLiteral("已断开")),
             QStringLiteral("[09:05:07] 已断开"));
    QCOMPARE(log_line(QTime(23, 59, 0), QStringLiteral("x")), QStringLiteral("[23:59:00] x"));
  }

  void eventText_data() {
    QTest::addColumn<LinkEvent::Kind>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const auto tx = LinkEvent::Kind::TX;
    const auto rx = LinkEvent::Kind::RX;
    // Sent frames are logged as upper-case hex bytes, separated by spaces.
    QTest::newRow("sent frame") << tx << QByteArray("\xAA\xF1\x01\x01\xF1", 5)
                                << QStringLiteral("发送: AA F1 01 01 F1");
    // In every reply accepted here, the last byte equals command XOR status, e.g. F0 ^ 10 = E0.
    // Status 00 is named OK, 10 完成 and 03 忙, and any other status is shown in hex.
    QTest::newRow("ok") << rx << QByteArray("\xBB\xF1\x00\xF1", 4)
                        << QStringLiteral("响应: cmd=0xF1 status=OK");
    QTest::newRow("done") << rx << QByteArray("\xBB\xF0\x10\xE0", 4)
                          << QStringLiteral("响应: cmd=0xF0 status=完成");
    QTest::newRow("unnamed status")
        << rx << QByteArray("\xBB\x0C\x20\x2C", 4) << QStringLiteral("响应: cmd=0x0C status=0x20");
    QTest::newRow("status 4") << rx << QByteArray("\xBB\x01\x04\x05", 4)
                              << QStringLiteral("响应: cmd=0x01 status=0x04");
    // Here 01 ^ 00 = 01 but the last byte is 02, so the whole reply is logged raw as a checksum
    // error.
    QTest::newRow("bad checksum") << rx << QByteArray("\xBB\x01\x00\x02", 4)
                                  << QStringLiteral("响应校验错误: BB 01 00 02");
    // A first byte of 00 rather than BB is still decoded, because the check 02 ^ 03 = 01 holds.
    QTest::newRow("header not examined")
        << rx << QByteArray("\x00\x02\x03\x01", 4) << QStringLiteral("响应: cmd=0x02 status=忙");
    QTest::newRow("write failure") << LinkEvent::Kind::Error << QByteArray("/dev/ttyUSB0: gone")
                                   << QStringLiteral("发送失败: /dev/ttyUSB0: gone");
    QTest::newRow("port lost") << LinkEvent::Kind::Lost << QByteArray("/dev/ttyUSB0: gone")
                               << QStringLiteral("连接中断: /dev/ttyUSB0: gone");
    QTest::newRow("queue replaced by a stop") << LinkEvent::Kind::Discarded << QByteArray("37")
                                              << QStringLiteral("已丢弃 37 条未发送的命令");
  }

  // The same column is routed into whichever field the kind uses, and the other fields stay empty
  // or zero.
  void eventText() {
    QFETCH(LinkEvent::Kind, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // A failure's text travels in the message, a count in the count, a
    // frame in the bytes.
    const bool failure = kind == LinkEvent::Kind::Error || kind == LinkEvent::Kind::Lost;
    const bool discarded = kind == LinkEvent::Kind::Discarded;
    const bool frame = !failure && !discarded;
    const auto result =
        event_text(LinkEvent{.kind = kind,
                             .bytes = frame ? Bytes(bytes.begin(), bytes.end()) : Bytes{},
                             .message = failure ? bytes.toStdString() : std::string(),
                             .count = discarded ? static_cast<std::size_t>(bytes.toULong()) : 0,
                             .connection = 1});
    QVERIFY(result.has_value());
    QCOMPARE(QString::fromStdString(*result), text);
  }

  void overdueText_data() {
    QTest::addColumn<QByteArray>("ids");
    QTest::addColumn<QString>("text");
    // Ids are written as two upper-case hex digits. With several overdue ids, only the first one
    // is named, followed by the total count.
    QTest::newRow("one") << QByteArray("\x00", 1) << QStringLiteral("未收到响应: cmd=0x00");
    QTest::newRow("two digits, upper case")
        << QByteArray("\xF0", 1) << QStringLiteral("未收到响应: cmd=0xF0");
    QTest::newRow("several: the first and the count")
        << QByteArray("\x03\x01\xF0", 3) << QStringLiteral("未收到响应: cmd=0x03 等 3 条");
  }

  void overdueText() {
    QFETCH(QByteArray, ids);
    QFETCH(QString, text);
    QCOMPARE(
        QString::fromStdString(overdue_text(std::vector<std::uint8_t>(ids.begin(), ids.end()))),
        text);
  }

  // A reply shorter than four bytes, or with no bytes at all, gives no log text.
  void shortResponseIsIgnored() {
    QVERIFY(!event_text(LinkEvent{.kind = LinkEvent::Kind::RX, .bytes = Bytes{0xBB, 0x01, 0x01}}));
    QVERIFY(!event_text(LinkEvent{.kind = LinkEvent::Kind::RX}));
  }

  void sliderValue_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("value");
    QTest::newRow("whole") << 42.0 << 42;
    QTest::newRow("positive fraction") << 3.7 << 3;
    QTest::newRow("negative toward zero") << -3.7 << -3;
    // The value is truncated toward zero, so -0.9 becomes 0, and then clamped to [-70, 70]; NaN
    // maps to the minimum, -70.
    QTest::newRow("just above -1") << -0.9 << 0;
    QTest::newRow("below range") << -200.0 << -70;
    QTest::newRow("above range") << 1e12 << 70;
    QTest::newRow("not a number") << std::nan("") << -70;
  }

  void sliderValue() {
    QFETCH(double, position);
    QFETCH(int, value);
    QCOMPARE(slider_value(position, -70, 70), value);
  }

  void mixFinger_data() {
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("flex");
    QTest::addColumn<int>("joint1");
    QTest::addColumn<int>("joint2");
    // In every row, joint1 is base + flex and joint2 is base - flex, each clamped to [0, 180]. For
    // example, 120 + 70 = 190 becomes 180, and 60 - 70 = -10 becomes 0.
    QTest::newRow("at start") << 90 << 0 << 90 << 90;
    QTest::newRow("bend 30 swing 100") << 100 << 30 << 130 << 70;
    QTest::newRow("clamped high") << 120 << 70 << 180 << 50;
    QTest::newRow("clamped low") << 60 << -70 << 0 << 130;
    QTest::newRow("negative bend") << 90 << -3 << 87 << 93;
  }

  void mixFinger() {
    QFETCH(int, base);
    QFETCH(int, flex);
    const auto angles = mix_finger(base, flex);
    QTEST(angles.joint1, "joint1");
    QTEST(angles.joint2, "joint2");
  }

  void directPayloadIsTheAnglesInServoOrder() {
    const JointAngles angles{90, 90, 130, 70, 90, 90, 0, 180};
    // Each angle becomes one byte, in the same order.
    QCOMPARE(direct_payload(angles), (Bytes{90, 90, 130, 70, 90, 90, 0, 180}));
  }

  // What the console tracks of the commands written: only `direct` with a
  // whole vector carries angles.
  void directAnglesOfAWrittenCommand() {
    const JointAngles angles{90, 90, 130, 70, 90, 90, 0, 180};
    const std::uint8_t direct = quenvaro::CMD.at("direct");
    QCOMPARE(direct_angles({direct, direct_payload(angles)}), std::optional(angles));
    // Each of these falls outside: stop and set_side, a direct command with only seven angles, and
    // rock even though it carries a full eight-angle payload.
    const std::vector<quenvaro::Command> others{{quenvaro::CMD.at("stop"), {}},
                                                {quenvaro::CMD.at("set_side"), {2}},
                                                {direct, {90, 90, 130, 70, 90, 90, 90}},
                                                {quenvaro::CMD.at("rock"), direct_payload(angles)}};
    for (const quenvaro::Command& other : others) QVERIFY(!direct_angles(other));
  }
};

// Only pure functions are tested here, so no widgets and no GUI application are needed.
QTEST_GUILESS_MAIN(LogicTest)
#include "logic_test.moc"
