// What `hand_ctl list` prints for each kind of port.
#include "ctl/port_listing.h"

#include <gtest/gtest.h>

#include "session/port_description.h"

namespace quenvaro::ctl {
namespace {

// A USB port with its details, including a by-id path, which both formats are expected to show.
const ports::PortInfo USB{
    "/dev/ttyUSB0", ports::PortKind::Usb,
    ports::UsbDetails{"FTDI", "FT232R USB UART", "A50285BI",
                      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}};
// The file name of this published board ends in -4242, and the JSON case expects that number as
// its pid.
const ports::PortInfo BOARD{"/tmp/quenvaro-ports-0/hand-sim-4242", ports::PortKind::Published};
// A fresh copy on each call, so a test can change bridge_url without affecting the others.
ports::PortInfo bridge() {
  ports::PortInfo port{"/tmp/quenvaro-ports-0/robot-77", ports::PortKind::Published};
  port.bridge_url = "rfc2217://robot:4001";
  return port;
}

// Text output is the path, a tab and exactly what port_description gives, one port to a line, each
// ending in a newline; an empty list gives an empty string.
TEST(PortListing, TextIsOnePortALineWithWhatItIs) {
  const std::string text = port_listing({USB, ports::PortInfo{"/dev/ttyAMA0"}}, Format::Text);
  EXPECT_EQ(text, "/dev/ttyUSB0\t" + session::port_description(USB) + "\n/dev/ttyAMA0\t" +
                      session::port_description(ports::PortInfo{"/dev/ttyAMA0"}) + "\n");
  EXPECT_NE(text.find("A50285BI"), std::string::npos);
  EXPECT_EQ(port_listing({}, Format::Text), "");
}

// A bridge is named as one, with where it leads; a simulated board as before.
TEST(PortListing, ABridgeIsABridgeWithItsUrl) {
  EXPECT_EQ(session::port_description(bridge()), "网络桥接（rfc2217://robot:4001）");
  EXPECT_EQ(session::port_description(BOARD), "模拟控制板");
  // bridge_url need not be a network address: a device path there gets a different description.
  ports::PortInfo recorder = bridge();  // hand_ctl record in front of a device
  recorder.bridge_url = "/dev/ttyUSB0";
  EXPECT_EQ(session::port_description(recorder), "桥接（/dev/ttyUSB0）");
  EXPECT_NE(port_listing({bridge()}, Format::Text)
                .find("/tmp/quenvaro-ports-0/robot-77\t网络桥接（rfc2217://robot:4001）"),
            std::string::npos);
  const std::string json = port_listing({bridge(), BOARD}, Format::Json);
  EXPECT_NE(json.find(R"("url":"rfc2217://robot:4001")"), std::string::npos) << json;
  // Searching for "url" only after the simulated board's name checks that a published port without
  // bridge_url gets no url member.
  EXPECT_EQ(json.find("\"url\"", json.find("hand-sim-4242")), std::string::npos) << json;
}

TEST(PortListing, JsonCarriesTheUsbFieldsAndAPublishedBoardsPid) {
  const std::string json =
      port_listing({USB, BOARD, ports::PortInfo{"/dev/tty\nS1"}}, Format::Json);
  // JSON output is a single array followed by one newline, and an empty list is just [].
  EXPECT_EQ(json.front(), '[');
  EXPECT_EQ(json.substr(json.size() - 2), "]\n");
  for (const char* part :
       {R"("port":"/dev/ttyUSB0","kind":"usb")", R"("manufacturer":"FTDI")",
        R"("serial":"A50285BI")", R"("by_id":"/dev/serial/by-id/usb-FTDI_FT232R)",
        R"("kind":"published")", R"("pid":4242})", R"("port":"/dev/tty\\nS1")"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
  }
  EXPECT_EQ(port_listing({}, Format::Json), "[]\n");
}

}  // namespace
}  // namespace quenvaro::ctl
