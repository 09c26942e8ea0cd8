// The Import and Export screen on the headless back end: an export, an
// import with a refused row (its report in the printer spool) and a verify
// run from the keys a user presses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data_io/data_io_test_support.h"
#include "host/print_spool.h"
#include "shell/data_io_screen.h"
#include "vrnlib/screen/video.h"

namespace vrn::data_io {
namespace {

class DataIoScreen : public DataIoTest {
 protected:
  static bool shown(const std::string& text) {
    for (const std::string& screen : vrn::testing::screens_at_key_waits())
      if (screen.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DataIoScreen, ExportImportAndVerifyFromTheKeys) {
  make_package("pkg", true);
  // Kept keys: the file field flushes ordinary type-ahead.  An empty key
  // queue answers Esc, which leaves the screen.
  host::push_kept_text("4\r ");
  shell::run_data_io_screen();
  EXPECT_TRUE(shown("Written: PRICES.CSV"));
  std::ifstream in("PRICES.CSV", std::ios::binary);
  std::string csv((std::istreambuf_iterator<char>(in)), {});
  ASSERT_TRUE(csv.starts_with("Symbol,Date,Open,High,Low,Close,Volume\r\n"));
  write_text("PRICES.CSV", csv + "ACME,2026-12-19,1,1,1,1,1\r\n");  // a Saturday

  host::push_kept_text("1\r 7 ");
  shell::run_data_io_screen();
  EXPECT_TRUE(shown("0 written, 1 refused,")) << vrn::testing::screens_at_key_waits().back();
  EXPECT_TRUE(shown("0 findings in 10 files read.  See Printed Output."));
  std::string spool;
  ASSERT_EQ(host::read_spool(&spool, 1 << 20), 0);
  EXPECT_NE(spool.find("IMPORT REPORT"), std::string::npos);
  const size_t bad_line = static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n')) + 1;
  EXPECT_NE(spool.find("PRICES.CSV:" + std::to_string(bad_line) + ": refused: weekend or holiday: 2026-12-19"),
            std::string::npos)
      << spool.substr(0, 400);
  EXPECT_NE(spool.find("DATA VERIFICATION REPORT"), std::string::npos);
}

}  // namespace
}  // namespace vrn::data_io
