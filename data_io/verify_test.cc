// vrn verify on the demo package: nothing found in it as made, and each
// planted fault of a damaged copy found in its file on its day.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "data_io/data_io_test_support.h"
#include "data_io/package_access.h"
#include "data_io/verify_command.h"
#include "host/print_spool.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/dates/iso_date.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::data_io {
namespace {

int32_t day_of(int y, int m, int d) {
  int32_t day = 0;
  EXPECT_TRUE(day_of_civil_date(y, m, d, &day));
  return day;
}

// A ticker data file to edit in place.
struct EditedFile {
  std::string path;
  std::vector<uint8_t> bytes;
  char storage, security;
  DayNumber first;
  explicit EditedFile(const std::string& p) : path(p) {
    std::ifstream in(p, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    storage = static_cast<char>(bytes[44]);
    security = static_cast<char>(bytes[43]);
    first = get_word_biased(bytes.data(), kTickerFirstDateOffset);
  }
  ~EditedFile() { std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())); }
  uint8_t* record(int32_t day) {
    const int16_t size = price_record_size(storage, security);
    const PriceSlot slot = locate_price_day(first, static_cast<DayNumber>(day), size);
    return bytes.data() + (slot.block - 1) * kPriceBlockSize + slot.offset;
  }
  void set_price(int32_t day, int which, double v) { pack_price(record(day), which * price_field_width(storage), v, storage); }
};

class VerifyTest : public DataIoTest {};

TEST_F(VerifyTest, CleanDemoHasNoFindingsAndEachPlantedFaultIsFound) {
  make_package("pkg", true);
  VerifyReport clean;
  verify_package(VerifyOptions{}, &clean);
  EXPECT_TRUE(clean.findings.empty()) << verify_report_text(clean);
  EXPECT_EQ(clean.files_read, 10);

  const int32_t day = day_of(2026, 11, 10);  // a Tuesday inside every file's range
  {
    EditedFile acme("TICKERS/ACME.DTA");
    acme.set_price(day, 1, 1.00);  // high below low
    const int32_t christmas = day_of(2025, 12, 25), before = day_of(2025, 12, 24);
    std::memcpy(acme.record(christmas), acme.record(before), 16);
  }
  {
    EditedFile bolt("TICKERS/BOLT.DTA");
    std::memset(bolt.record(day), 0, 16);  // a gap
  }
  {
    EditedFile crwn("TICKERS/CRWN.DTA");
    put_word(crwn.bytes.data(), kTickerLastDateOffset, day);  // records beyond the last date
  }
  {
    EditedFile delt("TICKERS/DELT.DTA");
    put_text_padded(delt.bytes.data(), 56, std::to_string(day).c_str(), 8);  // first data date after the first record
  }
  {
    EditedFile emrw("TICKERS/EMRW.DTA");
    put_text_padded(emrw.bytes.data(), 8, "Emerald Water", 35);  // the list says otherwise
  }
  {
    EditedFile prn("TICKERS/PRNXX.DTA");
    prn.set_price(day, 3, 0);  // a zero close
    prn.set_price(day, 2, 0);
  }
  {
    EditedFile indu("TICKERS/INDU.DTA");
    const double close = unpack_price(indu.record(day), 9, 'D');
    indu.set_price(day, 3, close * 3);  // a typing error
    indu.set_price(day, 1, close * 3);
  }
  {
    EditedFile market("MARKET/MKTDATA.DAT");
    const DayNumber first = get_word_biased(market.bytes.data(), 0);
    uint8_t* slot = market.bytes.data() + market_slot_of(first, static_cast<DayNumber>(day)) * 32;
    put_word(slot, 6, get_uword(slot, 6) + 1);  // the parts no longer add up
  }
  VerifyReport damaged;
  verify_package(VerifyOptions{}, &damaged);
  std::set<std::pair<std::string, std::string>> found;
  for (const Finding& f : damaged.findings) found.insert({f.file, f.kind});
  const std::set<std::pair<std::string, std::string>> expected = {
      {"TICKERS\\ACME.DTA", "high-low"}, {"TICKERS\\ACME.DTA", "holiday"}, {"TICKERS\\BOLT.DTA", "gap"},
      {"TICKERS\\CRWN.DTA", "dates"},    {"TICKERS\\DELT.DTA", "dates"},   {"TICKERS\\DELT.DTA", "list"},
      {"TICKERS\\EMRW.DTA", "list"},     {"TICKERS\\PRNXX.DTA", "zero"},   {"TICKERS\\INDU.DTA", "spike"},
      {"MARKET\\MKTDATA.DAT", "breadth"}};
  EXPECT_EQ(found, expected) << verify_report_text(damaged);
  bool spike_on_day = false;
  for (const Finding& f : damaged.findings) spike_on_day = spike_on_day || (f.kind == "spike" && f.day == day);
  EXPECT_TRUE(spike_on_day);
  const std::string text = verify_report_text(damaged);
  EXPECT_NE(text.find("  gap: no record on the trading day 2026-11-10\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  holiday: a record on the exchange holiday 2025-12-25\n"), std::string::npos) << text;

  // A file cut short cannot be read: exit code 2 beside the findings.
  std::filesystem::resize_file("TICKERS/SPX.DTA", 100);
  char a0[] = "verify", a1[] = "--print";
  char* argv[] = {a0, a1};
  EXPECT_EQ(run_verify_command(2, argv), kExitFailed);
  std::string spool;
  ASSERT_EQ(host::read_spool(&spool, 1 << 20), 0);
  EXPECT_NE(spool.find("DATA VERIFICATION REPORT"), std::string::npos);
  EXPECT_NE(spool.find("TICKERS\\SPX.DTA: cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace vrn::data_io
