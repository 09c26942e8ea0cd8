// Printer byte streams, the printer-ready check and its message line on
// the headless back end, whose printer port records every byte.
#include "vrnlib/screen/printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/headless.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {
namespace {

const std::string kEsc(1, '\x1b');

std::string printed() {
  const std::vector<uint8_t>& b = host::printed_bytes();
  return std::string(b.begin(), b.end());
}

std::string laser_jet_set_up() {
  std::string s;
  for (const char* t : kLaserJetSetUp) s += kEsc + t;
  return s;
}

class Printer : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    settings = Settings{};
    settings.screen_colours = {7, 0};
    settings.input_colours = {0, 7};
    std::strcpy(settings.printer_type, "OTH");
  }
};

TEST_F(Printer, PrintStringSendsCarriageReturnBeforeEachLineFeed) {
  const int16_t result = print_string("ab\n\ncd\n");
  EXPECT_EQ(printed(), "ab\r\n\r\ncd\r\n");
  EXPECT_EQ(result, static_cast<int16_t>(0x90 << 8 | '\n'));
  EXPECT_EQ(print_string(""), 0);
}

TEST_F(Printer, PrinterNumberOutsideZeroToTwoIsRefused) {
  for (int16_t printer : {-1, 3, 200}) {
    EXPECT_EQ(print_char(printer, 'x'), -1);
    EXPECT_EQ(printer_status(printer), -1);
  }
  EXPECT_TRUE(host::printed_bytes().empty());
  EXPECT_EQ(print_char(0, 'x'), 0x90);
  EXPECT_EQ(printed(), "x");
}

TEST_F(Printer, ControlOperationsSendTheirBytes) {
  print_escape();
  print_carriage_return();
  print_line_feed();
  print_form_feed();
  print_condensed();
  print_condensed_off();
  print_reset();
  EXPECT_EQ(printed(), "\x1b\r\n\f\x0f\x12\x1b@");
}

// The start and end of a report by printer type and width, with the
// printer check on and the printer ready.
TEST_F(Printer, ReportSequenceByPrinterType) {
  struct Case {
    const char* type;
    int16_t columns;
    std::string start;
    std::string end;
  };
  const Case cases[] = {
      {"OTH", 80, kEsc + "@", ""},
      {"P24", 80, kEsc + "@", ""},
      {"HPD", 80, kEsc + "@", ""},
      {"HPL", 80, kEsc + "&l60fl2E" + kEsc + "@" + laser_jet_set_up(), kEsc + "E"},
      {"OTH", 132, kEsc + "@\x0f", "\x12"},
      {"HPD", 132, kEsc + "@" + kEsc + "(s16.66H", kEsc + "E"},
      {"HPL", 132, kEsc + "&l60fl2E" + kEsc + "@" + laser_jet_set_up() + kEsc + "(s16.66H",
       kEsc + "E"},
  };
  for (const Case& c : cases) {
    host::start_headless();
    std::strcpy(settings.printer_type, c.type);
    settings.printer_check = 1;
    ASSERT_EQ(start_report_printing(c.columns), 0);
    EXPECT_EQ(printed(), c.start) << c.type << " " << c.columns;
    host::start_headless();
    finish_report_printing(c.columns);
    EXPECT_EQ(printed(), c.end) << c.type << " " << c.columns;
  }
}

TEST_F(Printer, CheckOffSendsNoPageLength) {
  std::strcpy(settings.printer_type, "HPL");
  settings.printer_check = 0;
  host::set_printer_status(0x30);  // out of paper: sent regardless
  ASSERT_EQ(start_report_printing(80), 0);
  EXPECT_EQ(printed(), kEsc + "@" + laser_jet_set_up());
  EXPECT_EQ(host::beep_count(), 0);
}

// Out of paper: one beep and the message per check; x is ignored, y checks
// again, Esc gives up and row 24 is as it was.
TEST_F(Printer, NotReadyAsksAndRestoresMessageLine) {
  settings.printer_check = 1;
  host::set_printer_status(0x30);
  write_text_at(24, 0, {14, 4}, "row twenty-four before the check");
  const std::string before = host::screen_row(24);
  const uint8_t before_attr = host::cell_attr(24, 0);

  std::vector<std::string> rows;
  std::vector<int> beeps;
  std::vector<uint8_t> attrs;
  host::set_key_wait_hook([&] {
    rows.push_back(host::screen_row(24));
    attrs.push_back(host::cell_attr(24, 40));
    beeps.push_back(host::beep_count());
  });
  for (uint8_t key : {uint8_t{'x'}, uint8_t{'y'}, uint8_t{27}}) {
    host::push_pause();
    host::push_char(key);
  }
  EXPECT_EQ(start_report_printing(80), 1);
  host::set_key_wait_hook(nullptr);

  ASSERT_EQ(rows.size(), 3u);
  for (const std::string& row : rows)
    EXPECT_NE(row.find(kPrinterNotReadyMessage), std::string::npos) << row;
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x70, 0x70, 0x70})) << "message in the input colours";
  EXPECT_EQ(beeps, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(host::beep_count(), 2);
  EXPECT_EQ(host::screen_row(24), before);
  EXPECT_EQ(host::cell_attr(24, 0), before_attr);
  EXPECT_TRUE(host::printed_bytes().empty());
}

TEST_F(Printer, YesAfterThePrinterIsReadyPrints) {
  std::strcpy(settings.printer_type, "HPL");
  host::set_printer_status(0x08);
  host::set_key_wait_hook([] { host::set_printer_status(0x90); });
  host::push_pause();
  host::push_char('Y');
  EXPECT_EQ(check_printer(), 0);
  host::set_key_wait_hook(nullptr);
  EXPECT_EQ(printed(), kEsc + "&l60fl2E");
  EXPECT_EQ(host::beep_count(), 1);

  host::set_printer_status(0x08);
  for (uint8_t key : {uint8_t{'n'}}) {
    host::push_pause();
    host::push_char(key);
  }
  EXPECT_EQ(check_printer(), 1);
}

}  // namespace
}  // namespace vrn
