// Check and Repair over a package made by vrn init --demo: a sound package
// is all sound and nothing is offered; a damaged list is rebuilt with every
// record found again and the damaged pair kept aside; leftovers of an
// unfinished Include or reduce are put back when the real file is missing
// or damaged (a damaged one kept aside, never lost), and removed only
// beside a sound one; damaged ticker data file headers are named and left.
#include "shell/package_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>

#include "host/headless.h"
#include "shell/package_init.h"
#include "tests/support/frame_test_support.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/keyed/keyed_check.h"
#include "vrnlib/screen/video.h"

namespace vrn::shell {
namespace {

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::file_bytes;
using test_support::write_bytes;

class PackageCheck : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    host::set_clock(host::DateTime{1993, 7, 3, 6, 10, 0, 0, 0});
    ::mkdir("bin", 0755);
    for (const char* name : {"vrn", "VRNMOD1", "VRNMOD2", "VRNMOD9D", "VRNLIB.MSG"})
      std::ofstream(std::string("bin/") + name) << name;
    InitOptions options;
    options.directory = "pkg";
    options.program_directory = "bin";
    options.demo = true;
    InitReport report;
    std::string message;
    ASSERT_EQ(initialize_package(options, &report, &message), 0) << message;
    ASSERT_EQ(::chdir("pkg"), 0);
    ASSERT_EQ(load_settings(), 0);
    KeyedCheck check;
    ASSERT_TRUE(check_keyed_pair("TICKERS/TICLIST", 128, &check)) << check.message;
    tickers = check.keys[0];
    ASSERT_GT(tickers, 3u);
  }
  // The item of that name, or an empty one.
  static CheckItem item_named(const std::vector<CheckItem>& items, const std::string& name) {
    for (const CheckItem& i : items)
      if (i.name == name) return i;
    return CheckItem{};
  }
  static std::vector<CheckItem> offers(const std::vector<CheckItem>& items) {
    std::vector<CheckItem> o;
    for (const CheckItem& i : items)
      if (i.offer != CheckOffer::none) o.push_back(i);
    return o;
  }
  uint32_t tickers = 0;
};

TEST_F(PackageCheck, SoundPackageIsAllSoundAndOffersNothing) {
  const std::vector<CheckItem> items = check_package();
  for (const CheckItem& i : items) {
    EXPECT_TRUE(i.state == CheckState::sound || i.name == "ACCLIST") << i.name << ": " << i.finding;
    EXPECT_EQ(i.offer, CheckOffer::none) << i.name;
  }
  EXPECT_EQ(item_named(items, "TICLIST").finding, "sound, " + std::to_string(tickers) + " entries");
  EXPECT_EQ(item_named(items, "ACCLIST").state, CheckState::missing);
  EXPECT_NE(item_named(items, "Ticker data files").finding.find("every header sound"), std::string::npos);
  EXPECT_EQ(item_named(items, "MKTDATA.DAT").finding, "header sound");
  EXPECT_EQ(item_named(items, "holiday.idx").finding, "sound, 100 years");
}

TEST_F(PackageCheck, DamagedListsAreRebuiltWithEveryRecord) {
  struct Case {
    const char* name;
    size_t keep;       // bytes of TICLIST.IDX kept (0: all)
    size_t offset;     // then a byte written
    uint8_t value;
  };
  const Case cases[] = {
      {"cut to 600 bytes", 600, 0, 0},
      {"signature gone", 0, 108, 0},
      {"root key count 255", 0, 512 + 249, 255},
      {"index gone", 1, 0, 0},
  };
  const Bytes index = file_bytes("TICKERS/TICLIST.IDX"), data = file_bytes("TICKERS/TICLIST.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator("TICKERS"))
      if (e.path().filename().string().rfind("TICLIST.", 0) == 0) fs::remove(e.path());
    Bytes damaged = index;
    if (c.keep > 0) damaged.resize(c.keep);
    if (c.offset > 0) damaged[c.offset] = c.value;
    if (c.keep != 1) write_bytes("TICKERS/TICLIST.IDX", damaged);
    write_bytes("TICKERS/TICLIST.DAT", data);
    const std::vector<CheckItem> items = check_package();
    const CheckItem list = item_named(items, "TICLIST");
    EXPECT_EQ(list.state, CheckState::damaged);
    ASSERT_EQ(offers(items).size(), 1u);
    ASSERT_EQ(list.offer, CheckOffer::rebuild);
    std::string outcome;
    EXPECT_TRUE(carry_out_offer(list, &outcome));
    EXPECT_NE(outcome.find(std::to_string(tickers) + " of " + std::to_string(tickers) + " records indexed"),
              std::string::npos)
        << outcome;
    KeyedCheck check;
    ASSERT_TRUE(check_keyed_pair("TICKERS/TICLIST", 128, &check)) << check.message;
    EXPECT_EQ(check.keys[0], tickers);
    if (c.keep != 1) {
      EXPECT_EQ(file_bytes("TICKERS/TICLIST.IX1"), damaged);
    }
    EXPECT_EQ(file_bytes("TICKERS/TICLIST.DT1"), data);
    EXPECT_TRUE(offers(check_package()).empty());
  }
}

TEST_F(PackageCheck, KeptAsideListIsPutBackOrRemovedAfterAsking) {
  const Bytes index = file_bytes("TICKERS/TICLIST.IDX"), data = file_bytes("TICKERS/TICLIST.DAT");
  // An unfinished Include: the old list under XXQORXX, a cut-off new one.
  fs::rename("TICKERS/TICLIST.IDX", "TICKERS/XXQORXX.IDX");
  fs::rename("TICKERS/TICLIST.DAT", "TICKERS/XXQORXX.DAT");
  write_bytes("TICKERS/TICLIST.IDX", Bytes(index.begin(), index.begin() + 600));
  write_bytes("TICKERS/TICLIST.DAT", Bytes(512, 7));
  // ... and a journal the dying run left beside it, which belongs to the
  // cut-off list and must not be played onto the old one.
  write_bytes("TICKERS/TICLIST.JNL", Bytes(40, 9));
  std::vector<CheckItem> items = check_package();
  CheckItem kept = item_named(items, "XXQORXX");
  EXPECT_EQ(kept.state, CheckState::leftover);
  ASSERT_EQ(kept.offer, CheckOffer::restore);
  EXPECT_EQ(items.front().name, "XXQORXX");  // asked before the list's rebuild
  std::string outcome;
  EXPECT_TRUE(carry_out_offer(kept, &outcome));
  EXPECT_EQ(file_bytes("TICKERS/TICLIST.IDX"), index);
  EXPECT_EQ(file_bytes("TICKERS/TICLIST.DAT"), data);
  EXPECT_EQ(file_bytes("TICKERS/TICLIST.IX1"), Bytes(index.begin(), index.begin() + 600));
  EXPECT_EQ(file_bytes("TICKERS/TICLIST.DT1"), Bytes(512, 7));
  EXPECT_EQ(file_bytes("TICKERS/TICLIST.JN1"), Bytes(40, 9));
  EXPECT_FALSE(fs::exists("TICKERS/TICLIST.JNL"));
  EXPECT_FALSE(fs::exists("TICKERS/XXQORXX.IDX"));
  EXPECT_TRUE(offers(check_package()).empty());

  // Beside a sound list the kept one may go.
  write_bytes("TICKERS/XXQORXX.DAT", data);
  items = check_package();
  kept = item_named(items, "XXQORXX");
  ASSERT_EQ(kept.offer, CheckOffer::remove);
  EXPECT_TRUE(carry_out_offer(kept, &outcome));
  EXPECT_FALSE(fs::exists("TICKERS/XXQORXX.DAT"));
  EXPECT_EQ(file_bytes("TICKERS/TICLIST.DAT"), data);
}

TEST_F(PackageCheck, ReduceLeftoverComesBackOverAMissingOrDamagedFile) {
  const Bytes spx = file_bytes("TICKERS/SPX.DTA");
  struct Case {
    const char* name;
    bool real;  // SPX.DTA there, with a damaged header
  };
  for (const Case c : {Case{"missing", false}, Case{"damaged", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove("TICKERS/SPX.DT1");
    write_bytes("TICKERS/QORTEMP.DTA", spx);
    fs::remove("TICKERS/SPX.DTA");
    Bytes damaged(spx.begin(), spx.begin() + 100);
    if (c.real) write_bytes("TICKERS/SPX.DTA", damaged);
    const CheckItem left = item_named(check_package(), "QORTEMP.DTA");
    ASSERT_EQ(left.offer, CheckOffer::restore) << left.finding;
    std::string outcome;
    EXPECT_TRUE(carry_out_offer(left, &outcome));
    EXPECT_EQ(file_bytes("TICKERS/SPX.DTA"), spx);
    EXPECT_FALSE(fs::exists("TICKERS/QORTEMP.DTA"));
    EXPECT_EQ(fs::exists("TICKERS/SPX.DT1"), c.real);
    if (c.real) {
      EXPECT_EQ(file_bytes("TICKERS/SPX.DT1"), damaged);
    }
  }
  // Beside a sound SPX.DTA it is offered for removal.
  write_bytes("TICKERS/QORTEMP.DTA", spx);
  EXPECT_EQ(item_named(check_package(), "QORTEMP.DTA").offer, CheckOffer::remove);
}

TEST_F(PackageCheck, GroupReduceLeftoverComesBackOverADamagedFile) {
  const Bytes tech = file_bytes("GROUPS/$TECH.IDD");
  write_bytes("GROUPS/QORTEMP.IDD", tech);
  const Bytes damaged(tech.begin(), tech.begin() + 300);
  write_bytes("GROUPS/$TECH.IDD", damaged);
  const CheckItem left = item_named(check_package(), "QORTEMP.IDD");
  ASSERT_EQ(left.offer, CheckOffer::restore) << left.finding;
  std::string outcome;
  EXPECT_TRUE(carry_out_offer(left, &outcome));
  EXPECT_EQ(file_bytes("GROUPS/$TECH.IDD"), tech);
  EXPECT_EQ(file_bytes("GROUPS/$TECH.ID1"), damaged);
  EXPECT_FALSE(fs::exists("GROUPS/QORTEMP.IDD"));
}

TEST_F(PackageCheck, DamagedTickerHeadersAreNamedAndLeft) {
  Bytes nya = file_bytes("TICKERS/NYA.DTA");
  nya[67] = 'X';
  write_bytes("TICKERS/NYA.DTA", nya);
  const std::vector<CheckItem> items = check_package();
  EXPECT_NE(item_named(items, "Ticker data files").finding.find("1 with a damaged header"), std::string::npos);
  const CheckItem file = item_named(items, "NYA.DTA");
  EXPECT_EQ(file.state, CheckState::damaged);
  EXPECT_EQ(file.offer, CheckOffer::none);
  EXPECT_NE(file.finding.find("ZQORZ"), std::string::npos);
  EXPECT_EQ(file_bytes("TICKERS/NYA.DTA"), nya);
}

// The screen: Y to the rebuild, then the summary and Esc.
TEST_F(PackageCheck, ScreenAsksThenShowsWhatWasDone) {
  const Bytes index = file_bytes("TICKERS/TICLIST.IDX");
  write_bytes("TICKERS/TICLIST.IDX", Bytes(index.begin(), index.begin() + 600));
  host::push_char('y');
  host::push_char(keys::esc);
  run_check_and_repair();
  const auto& screens = testing::screens_at_key_waits();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_NE(screens[screens.size() - 2].find("Rebuild its index from its records?"), std::string::npos);
  const std::string& last = screens.back();
  EXPECT_NE(last.find("TICLIST rebuilt: " + std::to_string(tickers) + " of"), std::string::npos) << last;
  EXPECT_NE(last.find("Esc returns to the menu."), std::string::npos);
  KeyedCheck check;
  EXPECT_TRUE(check_keyed_pair("TICKERS/TICLIST", 128, &check)) << check.message;
}

}  // namespace
}  // namespace vrn::shell
