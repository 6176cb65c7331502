// What `hand_ctl list` prints for each kind of port.
#include "ctl/port_listing.h"

#include <gtest/gtest.h>

#include "session/port_description.h"

namespace quenvaro::ctl {
namespace {

const PortInfo USB{"/dev/ttyUSB0", PortKind::Usb,
                   UsbDetails{"FTDI", "FT232R USB UART", "A50285BI",
                              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}};
const PortInfo BOARD{"/tmp/quenvaro-ports-0/hand-sim-4242", PortKind::Published};

TEST(PortListing, TextIsOnePortALineWithWhatItIs) {
  const std::string text = port_listing({USB, PortInfo{"/dev/ttyAMA0"}}, Format::Text);
  EXPECT_EQ(text, "/dev/ttyUSB0\t" + session::port_description(USB) + "\n/dev/ttyAMA0\t" +
                      session::port_description(PortInfo{"/dev/ttyAMA0"}) + "\n");
  EXPECT_NE(text.find("A50285BI"), std::string::npos);
  EXPECT_EQ(port_listing({}, Format::Text), "");
}

TEST(PortListing, JsonCarriesTheUsbFieldsAndAPublishedBoardsPid) {
  const std::string json = port_listing({USB, BOARD, PortInfo{"/dev/tty\nS1"}}, Format::Json);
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
