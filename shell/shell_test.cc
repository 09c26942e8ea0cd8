// The shell on the headless back end: start lines the modules accept,
// replies that bring the menu back on their function, the current date
// offer and the byte-exact settings writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/headless.h"
#include "host/shell_services.h"
#include "shell/current_date_offer.h"
#include "shell/launch_exchange.h"
#include "shell/parameter_file.h"
#include "shell/settings_screen.h"
#include "shell/shell_app.h"
#include "shell/shell_functions.h"
#include "tests/support/frame_test_support.h"
#include "vrnlib/frame/launch_line.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/module_main.h"
#include "vrnlib/frame/parameter_form.h"
#include "vrnlib/frame/parameter_record.h"
#include "vrnlib/frame/restart_shell.h"
#include "vrnlib/screen/video.h"

namespace vrn::shell {
namespace {

constexpr FunctionEntry kNoFunctions[] = {{528, nullptr}};
constexpr ModuleConstants kAnyModule{kNoFunctions, "NONE.MSG", ReplyForm::code_and_zero};

class Shell : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    host::set_environment_value(kLaunchKeyVariable, "");
    host::set_clock(host::DateTime{1993, 7, 2, 5, 14, 25, 36, 47});
    uint8_t record[kParameterRecordSize];
    fill_default_parameter_record(record, 4932);  // 1993-07-02, a Friday
    record[300] = 0xA5;                           // a byte no screen shows
    write_file("QORPARMS.IDX", std::vector<uint8_t>(record, record + kParameterRecordSize));
    host::set_exec_result(0);
  }
  // The reply a module sends for the start line of the last exec.
  std::string module_reply_to_last_start() {
    LaunchArgs args = decode_launch_line(host::exec_calls().back().launch_line, "VRNMOD1");
    run_module(kAnyModule, args);
    free_launch_args(&args);
    return host::exec_calls().back().launch_line;
  }
  // True when menu entry `entry` is drawn in the input colours.
  static bool highlighted(int entry) {
    const int row = 4 + entry + (entry == kMenuQuit ? 1 : 0);
    return host::cell_attr(row, 25) == attribute_of(settings.input_colours);
  }
};

TEST_F(Shell, StartLineIsARunRequestWithTheCode) {
  char line[300];
  for (const ShellFunction& f : kMenu) {
    if (f.program == nullptr) continue;
    ASSERT_GT(build_start_line(f.code, line, sizeof line), 0);
    LaunchArgs args = decode_launch_line(line, f.program);
    EXPECT_TRUE(is_run_request(args));
    ASSERT_GE(args.argc, 4);
    EXPECT_EQ(function_code_of(args.argv[2]), f.code);
    EXPECT_EQ(std::strlen(args.argv[3]), 6u);  // HHMMSS
    free_launch_args(&args);
  }
}

TEST_F(Shell, AcceptsOnlyRepliesCarryingItsKeyPrefix) {
  char line[300];
  build_start_line(577, line, sizeof line);
  host::exec_calls();
  LaunchArgs args = decode_launch_line(line, "VRNMOD2");
  char command[32] = "T 577 0";
  restart_shell("VRN.EXE", command);
  free_launch_args(&args);
  const std::string reply = host::exec_calls().back().launch_line;
  ReplyCheck check = check_reply(reply);
  EXPECT_TRUE(check.recognised);
  EXPECT_EQ(check.code, 577);

  build_start_line(577, line, sizeof line);  // a later start: another key
  host::set_environment_value(kLaunchKeyVariable, "999");
  EXPECT_FALSE(check_reply(reply).recognised);
  EXPECT_FALSE(check_reply("T 00").recognised);
  EXPECT_FALSE(check_reply("garbage").recognised);
}

TEST_F(Shell, ChoosingAFunctionStartsItsModuleAndTheReplySelectsIt) {
  host::push_extended(keys::down);
  host::push_extended(keys::down);
  host::push_extended(keys::down);
  host::push_char(keys::enter);  // Ticker Data
  EXPECT_EQ(run_shell(""), ShellEnd::launched);
  ASSERT_EQ(host::exec_calls().size(), 1u);
  EXPECT_EQ(host::exec_calls()[0].program, "VRNMOD2");

  const std::string reply = module_reply_to_last_start();
  host::push_char(keys::esc);
  EXPECT_EQ(run_shell(reply), ShellEnd::quit);
  // The menu as it stood when Esc was read: Ticker Data selected.
  ASSERT_FALSE(testing::screens_at_key_waits().empty());
  const std::string& menu = testing::screens_at_key_waits().back();
  EXPECT_NE(row_of(menu, 7).find("4  Ticker Data"), std::string::npos);
  EXPECT_NE(menu.find("Back from Ticker Data."), std::string::npos);
  EXPECT_EQ(menu.find("not recognised"), std::string::npos);
}

// Every entry shows the key that chooses it: 1 to 9 for the functions,
// Settings and Printed Output, 0 for Commission Schedules, I for Import and Export, R for Check and Repair, C for Charts, Q for Quit (a 1 there would start the
// Master Ticker List).
TEST_F(Shell, EachMenuEntryShowsTheKeyThatChoosesIt) {
  host::push_char(keys::esc);
  EXPECT_EQ(run_shell(""), ShellEnd::quit);
  const std::string& menu = testing::screens_at_key_waits().back();
  EXPECT_NE(row_of(menu, 4).find("1  Master Ticker List"), std::string::npos);
  EXPECT_NE(row_of(menu, 12).find("9  Printed Output"), std::string::npos);
  EXPECT_NE(row_of(menu, 13).find("0  Commission Schedules"), std::string::npos);
  EXPECT_NE(row_of(menu, 14).find("I  Import and Export"), std::string::npos);
  EXPECT_NE(row_of(menu, 15).find("R  Check and Repair"), std::string::npos);
  EXPECT_NE(row_of(menu, 16).find("C  Charts"), std::string::npos);
  EXPECT_NE(row_of(menu, 18).find("Q  Quit"), std::string::npos);

  host::push_char('q');
  EXPECT_EQ(run_shell(""), ShellEnd::quit);
  EXPECT_TRUE(host::exec_calls().empty());
}

TEST_F(Shell, ReplySelectsTheFunctionOnScreen) {
  host::push_char('7');  // Market Chart Indicators
  run_shell("");
  std::string reply = module_reply_to_last_start();
  host::push_char(keys::enter);  // starts the selected function again
  EXPECT_EQ(run_shell(reply), ShellEnd::launched);
  EXPECT_EQ(host::exec_calls().back().program, "VRNMOD9D");
  EXPECT_TRUE(highlighted(6));
  EXPECT_FALSE(highlighted(0));
}

TEST_F(Shell, UnrecognisedReplySaysSoAndStartsAtTheTop) {
  host::push_char(keys::esc);
  char line[300];
  encode_launch_line("T ", "528 0 101010", "99999", line, sizeof line);
  host::set_environment_value(kLaunchKeyVariable, "123");
  EXPECT_EQ(run_shell(line), ShellEnd::quit);
  const std::string& menu = testing::screens_at_key_waits().back();
  EXPECT_NE(menu.find("reply was not recognised"), std::string::npos);
}

TEST_F(Shell, MissingModuleShowsFunctionNotInstalled) {
  host::set_exec_result(2);
  host::push_char('1');
  host::push_char(' ');           // closes the notice
  host::push_char(keys::esc);     // quits
  EXPECT_EQ(run_shell("x"), ShellEnd::quit);
  bool shown = false;
  for (const std::string& screen : testing::screens_at_key_waits())
    shown = shown || screen.find("Function not installed.") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(Shell, MovesCurrentDateForwardWritingOnlyTheDateBytes) {
  uint8_t record[kParameterRecordSize];
  fill_default_parameter_record(record, 4900);
  record[300] = 0xA5;
  record[3] = 0x77;
  write_file("QORPARMS.IDX", std::vector<uint8_t>(record, record + kParameterRecordSize));
  std::vector<uint8_t> before = read_file("QORPARMS.IDX");
  load_settings();

  host::push_char('n');
  EXPECT_FALSE(offer_current_date_forward());
  EXPECT_EQ(read_file("QORPARMS.IDX"), before);

  host::push_char('y');
  EXPECT_TRUE(offer_current_date_forward());
  std::vector<uint8_t> after = read_file("QORPARMS.IDX");
  ASSERT_EQ(after.size(), before.size());
  before[0] = static_cast<uint8_t>(4932 & 0xFF);
  before[1] = static_cast<uint8_t>(4932 >> 8);
  EXPECT_EQ(after, before);
  EXPECT_EQ(settings.current_date, 4932);

  load_settings();
  EXPECT_EQ(settings.current_date, 4932);
  EXPECT_FALSE(offer_current_date_forward());  // up to date: no question
}

TEST(ParameterFile, CurrentDateReadsBackThroughTheBiasedWord) {
  for (DayNumber d : {DayNumber{1}, DayNumber{4932}, DayNumber{32767}, DayNumber{-300},
                      DayNumber{-32000}}) {
    uint8_t record[kParameterRecordSize] = {};
    put_current_date(record, d);
    load_settings_from_record(record);
    EXPECT_EQ(settings.current_date, d);
  }
}

TEST_F(Shell, SettingsChecksCatchWhatAUserGetsWrong) {
  const struct {
    int row;
    const char* value;
    int failing_row;
  } cases[] = {
      {8, "y", -1},  {7, "M", 6},    {9, "-", 9},     {10, "XGA", 10}, {11, "LPT", 11},
      {12, "y", -1}, {13, "X", 13},  {1, "NEW\\SUB\\", -1},
  };
  for (const auto& c : cases) {
    char values[kParameterFormRows][32] = {"MARKET\\", "TICKERS\\", "OPTIONS\\", "GROUPS\\",
                                           "PROFIT\\", "REPORTS\\", "M", "D", "Y", "/",
                                           "VGA", "OTH", "N", "D", "D"};
    std::strcpy(values[c.row], c.value);
    char* items[kParameterFormRows];
    for (int i = 0; i < kParameterFormRows; ++i) items[i] = values[i];
    EXPECT_EQ(check_parameter_items(items).row, c.failing_row) << c.row << " " << c.value;
  }
  EXPECT_TRUE(host::dos_is_directory("NEW\\SUB"));
}

TEST_F(Shell, SettingsWriterChangesOnlyEditedItems) {
  std::vector<uint8_t> original = read_file("QORPARMS.IDX");
  // Bytes after a path's NUL that the file happens to hold.
  original[5 + 20] = 0x33;
  std::vector<uint8_t> record = original;
  const char* shown[kParameterFormRows] = {"MARKET\\", "TICKERS\\", "OPTIONS\\", "GROUPS\\",
                                           "PROFIT\\", "REPORTS\\", "M", "D", "Y", "/",
                                           "VGA", "OTH", "N", "D", "D"};
  const char* edited[kParameterFormRows];
  std::memcpy(edited, shown, sizeof edited);
  edited[11] = "HPL";
  edited[1] = "DATA\\T";
  put_parameter_items(record.data(), edited, shown);
  std::vector<uint8_t> expected = original;
  std::memcpy(expected.data() + 192, "HPL", 3);
  std::memset(expected.data() + 35, 0, 30);
  std::memcpy(expected.data() + 35, "DATA\\T", 6);
  EXPECT_EQ(record, expected);
}

TEST_F(Shell, SettingsScreenSavesUnchangedFileByteForByte) {
  const std::vector<uint8_t> before = read_file("QORPARMS.IDX");
  load_settings();
  host::push_pause();  // the field editor empties the keyboard buffer first
  host::push_extended(keys::ctrl_end);
  EXPECT_TRUE(run_settings_screen());
  EXPECT_EQ(read_file("QORPARMS.IDX"), before);
  host::push_pause();
  host::push_char(keys::esc);
  EXPECT_FALSE(run_settings_screen());
}

}  // namespace
}  // namespace vrn::shell

namespace vrn::shell {
namespace {

// Where each key leads on the settings form: the items' links, PgUp as
// Up, every other ending key down, Down on the display type reaching the
// durability item, and that last item staying on Down.
// The prompt at the first wait after the keys names the item.
TEST_F(Shell, SettingsScreenKeysMoveAlongTheLinks) {
  struct Key {
    bool extended;
    uint16_t code;
  };
  const Key down{true, keys::down};
  const std::vector<Key> to_display_type(kParameterFormRows - 1, down);
  const std::vector<Key> to_last(kParameterFormRows, down);
  const std::vector<Key> past_last(kParameterFormRows + 1, down);
  const char* market = "Enter market data path.";
  const char* ticker = "Enter ticker data path.";
  const struct {
    std::vector<Key> keys;
    const char* prompt;
  } cases[] = {
      {{down}, ticker},
      {{{false, keys::enter}}, ticker},
      {{{true, keys::page_down}}, ticker},
      {{{true, keys::ctrl_page_down}}, ticker},
      {{{true, keys::up}}, market},
      {{{true, keys::page_up}}, market},
      {{{true, keys::left}}, market},
      {{down, down, {true, keys::up}}, ticker},
      {{down, down, {true, keys::page_up}}, ticker},
      {{down, down, {true, keys::left}}, ticker},
      {{down, down, down, down, down, down, down, {true, keys::left}}, "Valid date entries"},
      {to_display_type, "Valid display types"},
      {to_last, "PROCESS: files kept whole"},  // the durability item, after the display type
      {past_last, "PROCESS: files kept whole"},
  };
  load_settings();
  for (const auto& c : cases) {
    host::start_headless();
    for (const Key& k : c.keys) {
      host::push_pause();
      if (k.extended) host::push_extended(static_cast<uint8_t>(k.code));
      else host::push_char(static_cast<uint8_t>(k.code));
    }
    std::string prompt;
    host::set_key_wait_hook([&prompt] {
      if (prompt.empty() && host::keys_left() == 0) prompt = host::screen_text().substr(24 * 81, 80);
    });
    EXPECT_FALSE(run_settings_screen());  // the keys run out: Esc
    EXPECT_NE(prompt.find(c.prompt), std::string::npos) << c.keys.size() << ": " << prompt;
  }
}

// The durability item shows VRN.CFG's level (power when the file is
// missing); a new level is saved there, with the parameter file as it was
// and the process's level following it.  A word that is neither level is
// refused on the item.
TEST_F(Shell, SettingsScreenSavesTheDurabilityInItsOwnFile) {
  const std::vector<uint8_t> parameters = read_file("QORPARMS.IDX");
  load_settings();
  std::string shown;
  host::set_key_wait_hook([&shown] {
    if (shown.empty()) shown = host::screen_row(11).substr(46, 20);
  });
  const auto type_durability = [](const char* word) {
    for (int row = 0; row < kParameterFormRows; ++row) {
      host::push_pause();
      host::push_extended(keys::down);
    }
    host::push_pause();
    for (int i = 0; i < 7; ++i) host::push_extended(keys::del);
    host::push_text(word);  // "process" fills the item and ends its edit
    host::push_pause();
    host::push_char(keys::enter);
  };
  type_durability("fast");
  host::push_pause();
  host::push_char(keys::esc);  // the notice
  host::push_pause();
  host::push_char(keys::esc);  // leaves without saving
  EXPECT_FALSE(run_settings_screen());
  EXPECT_EQ(shown, "Durability  POWER   ");
  EXPECT_FALSE(host::dos_exists("VRN.CFG"));

  type_durability("process");
  EXPECT_TRUE(run_settings_screen());
  host::set_key_wait_hook(nullptr);
  const std::vector<uint8_t> config = read_file("VRN.CFG");
  EXPECT_EQ(std::string(config.begin(), config.end()), "durability=process\n");
  EXPECT_EQ(read_file("QORPARMS.IDX"), parameters);
  EXPECT_EQ(host::change_durability(), host::Durability::process);
  host::set_change_durability(host::Durability::power);
}

TEST_F(Shell, SettingsScreenWritesTheEditedItemOnly) {
  std::vector<uint8_t> expected = read_file("QORPARMS.IDX");
  std::memcpy(expected.data() + 192, "HPL", 3);
  load_settings();
  for (int row = 0; row < 11; ++row) {  // down to the printer type
    host::push_pause();
    host::push_extended(keys::down);
  }
  host::push_pause();
  for (int i = 0; i < 3; ++i) host::push_extended(keys::del);
  host::push_text("hpl");  // the last cell ends the edit
  host::push_pause();
  host::push_extended(keys::ctrl_end);
  EXPECT_TRUE(run_settings_screen());
  EXPECT_EQ(read_file("QORPARMS.IDX"), expected);
}

TEST_F(Shell, SettingsScreenRefusesAWrongPrinterType) {
  const std::vector<uint8_t> before = read_file("QORPARMS.IDX");
  load_settings();
  for (int row = 0; row < 11; ++row) {
    host::push_pause();
    host::push_extended(keys::down);
  }
  host::push_pause();
  for (int i = 0; i < 3; ++i) host::push_extended(keys::del);
  host::push_text("LPT");
  host::push_pause();
  host::push_extended(keys::ctrl_end);
  host::push_char(' ');  // closes the notice; back on the printer type
  host::push_pause();
  host::push_char(keys::esc);
  EXPECT_FALSE(run_settings_screen());
  EXPECT_EQ(read_file("QORPARMS.IDX"), before);
  bool refused = false;
  for (const std::string& screen : testing::screens_at_key_waits())
    refused = refused || screen.find("Printer types are OTH") != std::string::npos;
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace vrn::shell
