// The ticker data report's printed bytes on the headless printer port:
// page heading, day lines newest first, page breaks, line cutting, Esc,
// the sequences of the printer types and the printer check.
#include "vrnmod2/ticker_report.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "vrnlib/screen/printer.h"
#include "vrnmod2/ticker_test_support.h"

namespace vrnmod2 {
namespace {

using testing::day_of;

const std::string kEsc(1, '\x1b');

std::string printed() {
  const std::vector<uint8_t>& b = host::printed_bytes();
  return std::string(b.begin(), b.end());
}

// A printed report line: 79 columns, texts placed by column, CR LF.
std::string line(std::initializer_list<std::pair<int, std::string>> texts = {}) {
  std::string s(79, ' ');
  for (const auto& [column, text] : texts) s.replace(static_cast<size_t>(column), text.size(), text);
  return s + "\r\n";
}

// The heading as printed on 1993-07-02 (the headless clock) for TEST.
std::string heading(const char* first_date, int page) {
  return line({{31, "QOR Marquell"}}) +
         line({{19, "Ticker Data Maintenance Report for 07/02/93"}, {71, "Page"},
               {76, std::to_string(page)}}) +
         line() +
         line({{4, std::string("07/02/93 - ") + first_date + "   TEST - Example Industries Inc"}}) +
         line() + line({{4, kReportColumnHeading}}) + line();
}

class TickerReport : public ::testing::Test {
 protected:
  void SetUp() override {
    package_.set_up_settings(day_of(1993, 7, 7));
    reset_report_line();
  }
  // Prints the report of TEST; the screen before and after must match.
  // `outcome` gets rows 7 and 8 of the dialog at its last key wait (what
  // the report says it did), trimmed and joined by " / ".
  void print_report(uint8_t printer_status = 0x90) {
    vrn::PriceFile file;
    int16_t handle = 0;
    ASSERT_EQ(vrn::open_price_file("TEST", 0, &file, &handle), 0);
    host::set_printer_status(printer_status);
    const std::string before = host::screen_text();
    outcome.clear();
    host::set_key_wait_hook([this] {
      outcome = trimmed(host::screen_row(7).substr(15, 50)) + " / " +
                trimmed(host::screen_row(8).substr(15, 50)) + " / " +
                trimmed(host::screen_row(10).substr(15, 50));
    });
    print_ticker_data_report(handle, file);
    host::set_key_wait_hook(nullptr);
    EXPECT_EQ(host::screen_text(), before);
    vrn::close_price_file(&file, handle, vrn::settings.current_date, 0);
  }
  static std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  std::string outcome;
  testing::TickerPackage package_;
};

TEST_F(TickerReport, ThreeTradingDaysBackGiveFourLinesNewestFirst) {
  package_.make_ticker("TEST", day_of(1993, 7, 1), day_of(1993, 7, 7));
  print_report();
  auto day = [](const char* date, int i) {
    return line({{4, date}, {15, std::to_string(10 + i) + ".00"}, {29, std::to_string(11 + i) + ".00"},
                 {43, std::to_string(9 + i) + ".00"}, {57, std::to_string(10 + i) + ".50"},
                 {71, std::to_string(100 + i)}});
  };
  EXPECT_EQ(printed(), kEsc + "@" + heading("07/01/93", 1) + day("07/07/93", 3) +
                           day("07/06/93", 2) + day("07/02/93", 1) + day("07/01/93", 0) + "\f");
  EXPECT_EQ(outcome, "Report printed: 1 page, 4 days. / View it with Printed Output in the menu. / "
                     "Press any key to continue");
}

TEST_F(TickerReport, LaserJetGetsSetUpAndResetAtTheEnd) {
  package_.make_ticker("TEST", day_of(1993, 7, 7), day_of(1993, 7, 7));
  std::strcpy(vrn::settings.printer_type, "HPL");
  vrn::settings.printer_check = 1;
  print_report();
  std::string set_up;
  for (const char* t : vrn::kLaserJetSetUp) set_up += kEsc + t;
  const std::string p = printed();
  const std::string start = kEsc + "&l60fl2E" + kEsc + "@" + set_up;
  EXPECT_EQ(p.substr(0, start.size()), start);
  EXPECT_EQ(p.substr(start.size(), heading("07/07/93", 1).size()), heading("07/07/93", 1));
  EXPECT_EQ(p.substr(p.size() - 3), "\f" + kEsc + "E");
}

// 7 heading lines + 48 day lines make 55: a form feed and page 2.
TEST_F(TickerReport, FortyEighthDayLineEndsThePage) {
  package_.make_ticker("TEST", day_of(1993, 4, 1), day_of(1993, 7, 7));
  print_report();
  const std::string p = printed();
  const size_t feed = p.find('\f');
  ASSERT_NE(feed, std::string::npos);
  const std::string page1 = p.substr(2, feed - 2);
  EXPECT_EQ(page1.size(), 55 * 81u);
  EXPECT_EQ(page1.substr(0, heading("04/01/93", 1).size()), heading("04/01/93", 1));
  EXPECT_EQ(p.substr(feed + 1, heading("04/01/93", 2).size()), heading("04/01/93", 2));
  EXPECT_EQ(p.back(), '\f');
  // Every line but the two headings' is a day.
  size_t lines = 0;
  for (size_t at = p.find("\r\n"); at != std::string::npos; at = p.find("\r\n", at + 1)) ++lines;
  EXPECT_EQ(outcome.substr(0, outcome.find(" / ")),
            "Report printed: 2 pages, " + std::to_string(lines - 2 * kReportHeadingLines) + " days.");
}

TEST_F(TickerReport, NothingBeforeTheFirstDatePrintsOnlyTheHeading) {
  package_.make_ticker("TEST", day_of(1993, 7, 8), day_of(1993, 7, 9));
  print_report();
  EXPECT_EQ(printed(), kEsc + "@" + heading("07/08/93", 1));
  EXPECT_EQ(outcome.substr(0, outcome.find(" / ")), "Report printed: 1 page, 0 days.");
}

TEST_F(TickerReport, EscEndsAfterTheCurrentLineThenFormFeed) {
  package_.make_ticker("TEST", day_of(1993, 6, 1), day_of(1993, 7, 7));
  host::push_char(27);  // waiting before the first line is printed
  print_report();
  const std::string p = printed();
  const std::string head = kEsc + "@" + heading("06/01/93", 1);
  ASSERT_EQ(p.size(), head.size() + 81 + 1);
  EXPECT_EQ(p.substr(head.size() + 4, 8), "07/07/93");
  EXPECT_EQ(p.back(), '\f');
  EXPECT_EQ(outcome.substr(0, outcome.find(" / ")), "Report stopped by Esc: 1 page, 1 day.");
}

// A printer whose status shows an error after the report (a spool that
// cannot be written) is named instead of where to view the output.
TEST_F(TickerReport, PrinterErrorIsSaidAtTheEnd) {
  package_.make_ticker("TEST", day_of(1993, 7, 7), day_of(1993, 7, 7));
  print_report(0x08);
  EXPECT_EQ(outcome, "Report printed: 1 page, 1 day. / The printer reported an error: pages may be lost. / "
                     "Press any key to continue");
}

TEST_F(TickerReport, GivingUpAtThePrinterCheckSendsNothing) {
  package_.make_ticker("TEST", day_of(1993, 7, 1), day_of(1993, 7, 7));
  vrn::settings.printer_check = 1;
  vrn::PriceFile file;
  int16_t handle = 0;
  ASSERT_EQ(vrn::open_price_file("TEST", 0, &file, &handle), 0);
  host::set_printer_status(0x28);
  std::string during;
  host::set_key_wait_hook([&] { during = host::screen_text(); });
  host::push_pause();
  host::push_char(27);
  const std::string before = host::screen_text();
  print_ticker_data_report(handle, file);
  host::set_key_wait_hook(nullptr);
  vrn::close_price_file(&file, handle, vrn::settings.current_date, 0);
  EXPECT_TRUE(host::printed_bytes().empty());
  EXPECT_EQ(host::screen_text(), before);
  EXPECT_NE(during.find(kReportTitle), std::string::npos);
  EXPECT_NE(during.find("Printing......"), std::string::npos);
  EXPECT_EQ(host::cell_attr(9, 32), 0x07) << "restored";
}

// A text reaching column 79 is cut into pieces of 79 - column characters.
TEST_F(TickerReport, TextsPastTheLineEndAreCut) {
  report_place(71, "12345678");
  report_place(kReportEndLine, "");
  report_place(71, "123456789");
  report_place(kReportEndLine, "");
  EXPECT_EQ(printed(), line({{71, "12345678"}}) + line({{71, "12345678"}}) + line({{71, "9"}}) +
                           line());
}

}  // namespace
}  // namespace vrnmod2
