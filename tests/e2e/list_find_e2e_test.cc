// Find by name in a real terminal: a package made by `vrn init` with
// tickers and accounts stored into its lists beforehand, VRNMOD1 started
// from the shell's menu; F3 and a text move the list to the ticker whose
// name contains it, F3 and Enter to the next; the account list finds by
// description.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/headless.h"
#include "tests/e2e/scratch_package.h"
#include "tests/e2e/tmux_session.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/keyed/keyed_access.h"

namespace e2e {
namespace {

// Each test writes its list straight into a fresh package through the keyed access layer, closes
// it, and only then starts the shell there in a terminal session. From that point everything goes
// by keys and screen text: reach_menu gets to the menu, menu_key reads the entry's key off the
// screen, and F3 opens the find box. A find is judged by the name in screen row 21 and the code in
// row 3.
struct Package : ScratchPackage {
  Package() : ScratchPackage("vrn_find_e2e") {}
};

// Stores records (fields 1.. as texts) into the keyed list `base`.
bool store(const std::string& base, const uint16_t* offsets, uint16_t count,
           const std::vector<std::vector<std::string>>& rows) {
  host::start_headless();
  vrn::fill_shared_field_numbers();
  // Fields count from 1, so slot 0 stays empty and a map may have at most 16 fields; a text is cut
  // at 47 characters.
  char storage[17][48] = {};
  char* buffers[17];
  for (int f = 0; f < 17; ++f) buffers[f] = storage[f];
  const vrn::RecordMap map{buffers, offsets, vrn::shared_field_numbers, count, 128};
  char key[vrn::kKeyBufferSize] = {};
  // The one key buffer carries the list's path for the open, then each record's key for the
  // stores.
  std::snprintf(key, sizeof key, "%s", base.c_str());
  if (vrn::keyed_access(0, 0, 'O', key, map) != 0) return false;
  bool stored = true;
  for (const auto& row : rows) {
    // Without this, a row with fewer texts would keep the last fields of the row before it.
    std::memset(storage, 0, sizeof storage);
    for (size_t f = 0; f < row.size(); ++f) std::snprintf(storage[f + 1], sizeof storage[f + 1], "%s", row[f].c_str());
    std::snprintf(key, sizeof key, "%s", row[0].c_str());
    // After one failed store the remaining rows are skipped, but the loop still ends at the close
    // below. A store succeeds with a value above 0, the open with 0.
    stored = stored && vrn::keyed_access(0, 0, 'S', key, map) > 0;
  }
  key[0] = '\0';
  vrn::keyed_access(0, 0, 'C', key, map);
  return stored;
}

bool reach_menu(TmuxSession& s) {
  if (!s.started()) return false;
  // The date question is answered inside the wait, so the menu is reached whether or not the
  // question comes up.
  return s.wait_for([&s](const std::string& t) {
    if (t.find("Move the current date forward") != std::string::npos) s.send_text("n");
    return t.find("Choose with the arrow keys") != std::string::npos;
  });
}

// The menu key of the entry with this title ("3  Account List").
std::string menu_key(TmuxSession& s, const std::string& title) {
  for (const std::string& row : s.screen_rows()) {
    // The key is the character just before the two blanks: in "3  Account List" the match is at 1
    // and the key at 0. A match at 0 has no character before it and is passed over.
    const size_t at = row.find("  " + title);
    if (at != std::string::npos && at > 0) return std::string(1, row[at - 1]);
  }
  return "";
}

TEST(ListFindEndToEnd, TickerIsFoundByNameThenTheNextOne) {
  Package p;
  ASSERT_FALSE(p.path.empty());
  // Entry 0 is unused, as in the buffers: field 1 starts at byte 0, and field 2, the name, runs
  // from byte 8 up to 43.
  static constexpr uint16_t kOffsets[] = {0,  0,  8,  43, 44, 45, 46, 48, 54, 55,
                                          56, 64, 67, 75, 80, 83, 91, 92, 127};
  // "corp" is in the first and third names but not in Bolt Industries, so the second find has to
  // pass over a ticker.
  ASSERT_TRUE(store(p.path + "/TICKERS/TICLIST", kOffsets, 16,
                    {{"ACME", "Acme Corp", "S", "D", "D", "NY", "", "N", "A", "4000"},
                     {"BOLT", "Bolt Industries", "S", "D", "D", "NY", "", "N", "A", "4000"},
                     {"CORX", "Corex Corporation", "S", "D", "D", "NY", "", "N", "A", "4000"}}));
  SessionOptions o;
  o.directory = p.path;
  TmuxSession s("./VRN.EXE", o);
  ASSERT_TRUE(reach_menu(s)) << s.screen_text();
  s.send_key(menu_key(s, "Master Ticker List"));
  ASSERT_TRUE(s.wait_for_text("Bolt Industries")) << s.screen_text();
  s.send_key("F3");
  ASSERT_TRUE(s.wait_for_text("Find by Name")) << s.screen_text();
  s.send_text("corp");
  s.send_key("Enter");
  // The box must be gone before row 21 is read, so that the row shows the outcome of the find.
  ASSERT_TRUE(s.wait_for([](const std::string& t) { return t.find("Find by Name") == std::string::npos; }))
      << s.screen_text();
  ASSERT_TRUE(s.wait_for([&s](const std::string&) { return s.screen_row(21).find("Acme Corp") != std::string::npos; }))
      << s.screen_text();
  EXPECT_NE(s.screen_row(3).find("ACME"), std::string::npos) << s.screen_text();
  // F3 again offers "corp": Enter finds the next, Corex Corporation.
  s.send_key("F3");
  ASSERT_TRUE(s.wait_for_text("Find by Name")) << s.screen_text();
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for([&s](const std::string&) {
    return s.screen_row(21).find("Corex Corporation") != std::string::npos;
  })) << s.screen_text();
  // The third ticker has to come up to row 3, not merely be somewhere on the screen.
  EXPECT_NE(s.screen_row(3).find("CORX"), std::string::npos) << s.screen_text();
  // Shift-F3 goes on around the list: Acme Corp again.
  s.send_key("S-F3");
  ASSERT_TRUE(s.wait_for([&s](const std::string&) { return s.screen_row(21).find("Acme Corp") != std::string::npos; }))
      << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Master Ticker List.")) << s.screen_text();
}

TEST(ListFindEndToEnd, AccountIsFoundByDescription) {
  Package p;
  ASSERT_FALSE(p.path.empty());
  static constexpr uint16_t kOffsets[] = {0, 0, 5, 30, 55, 58, 61, 64, 69, 71, 78, 80, 127};
  ASSERT_TRUE(store(p.path + "/PROFIT/ACCLIST", kOffsets, 10,
                    {{"A1", "Retirement", "Broker"}, {"B2", "House savings", "Broker"}}));
  SessionOptions o;
  o.directory = p.path;
  TmuxSession s("./VRN.EXE", o);
  ASSERT_TRUE(reach_menu(s)) << s.screen_text();
  s.send_key(menu_key(s, "Account List"));
  ASSERT_TRUE(s.wait_for_text("Retirement")) << s.screen_text();
  s.send_key("F3");
  ASSERT_TRUE(s.wait_for_text("Find by Description")) << s.screen_text();
  // Capitals against the stored "House savings" show that the find ignores case.
  s.send_text("SAVINGS");
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for([&s](const std::string&) { return s.screen_row(21).find("House savings") != std::string::npos; }))
      << s.screen_text();
  EXPECT_NE(s.screen_row(3).find("B2"), std::string::npos) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Back from Account List.")) << s.screen_text();
}

}  // namespace
}  // namespace e2e
