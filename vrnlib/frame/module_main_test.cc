// The main routine of the modules: the run request, dispatch by function
// code, the reply launch line and the FUNCTION ERROR box.
#include "vrnlib/frame/module_main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/faults.h"
#include "host/headless.h"
#include "tests/support/frame_test_support.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/frame/restart_shell.h"

namespace vrn {
namespace {

int g_runs_528 = 0;
int g_runs_608 = 0;
bool g_field_numbers_filled = false;
void run_528() {
  ++g_runs_528;
  g_field_numbers_filled = true;
  for (int i = 0; i < kSharedFieldNumberCount; ++i)
    g_field_numbers_filled = g_field_numbers_filled && shared_field_numbers[i] == i;
}
void run_608() { ++g_runs_608; }

constexpr FunctionEntry kFunctions[] = {{528, run_528}, {608, run_608}, {1040, nullptr}};
constexpr ModuleConstants kModule{kFunctions, "TEST.MSG", ReplyForm::code_and_zero};
constexpr ModuleConstants kChartModule{kFunctions, "TEST.MSG", ReplyForm::request_and_code};

class ModuleMain : public testing::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    std::vector<uint8_t> record(512, 0);
    std::memcpy(record.data() + 185, "MDY/", 4);  // any record at all
    write_file("QORPARMS.IDX", record);
    reset();
  }
  void reset() {
    reset_machine();
    free_launch_args(&args_);
    g_runs_528 = g_runs_608 = 0;
    g_field_numbers_filled = false;
    std::memset(shared_field_numbers, 0xFF, sizeof shared_field_numbers);
    host::set_exec_result(0);
    host::set_clock(host::DateTime{1993, 7, 2, 5, 9, 30, 15, 42});
  }
  void TearDown() override {
    free_launch_args(&args_);
    FrameTest::TearDown();
  }
  // Decodes the line the shell would send for `text` with `key`.
  void start_with(const char* text, const char* key = "40217") {
    char line[300];
    ASSERT_GT(encode_launch_line("T ", text, key, line, sizeof line), 0);
    args_ = decode_launch_line(line, "VRNMOD1");
  }
  // The reply line of the one recorded exec, decoded.
  DecodedLaunchLine reply() {
    EXPECT_EQ(host::exec_calls().size(), 1u);
    if (host::exec_calls().empty()) return {};
    EXPECT_EQ(host::exec_calls()[0].program, "VRN.EXE");
    return decode_launch_tail(host::exec_calls()[0].launch_line);
  }
  LaunchArgs args_;
};

TEST_F(ModuleMain, RunsTheFunctionAndRepliesWithCodeZeroAndTime) {
  start_with("528 091500");
  EXPECT_EQ(run_module(kModule, args_), 0);
  EXPECT_EQ(g_runs_528, 1);
  EXPECT_EQ(g_runs_608, 0);
  EXPECT_TRUE(g_field_numbers_filled);
  const std::string line = host::exec_calls().at(0).launch_line;
  EXPECT_EQ(line.substr(0, 2), "T ");
  EXPECT_EQ(line.find_first_of("ABCDEF", 2), std::string::npos);
  const DecodedLaunchLine d = reply();
  ASSERT_TRUE(d.valid);
  // The clock read by restart_shell: 09:30:15 and some hundredths.
  EXPECT_EQ(std::string(d.line).substr(0, 15), "T 528 0 093015");
  EXPECT_EQ(std::string(d.key).substr(0, 3), "402");
  EXPECT_EQ(std::strlen(d.key), 5u);
}

TEST_F(ModuleMain, UnknownOrUnbuiltCodeRunsNothingAndRepliesWithTheSameCode) {
  for (const char* text : {"999 091500", "1040 091500", " +999 x"}) {
    SCOPED_TRACE(text);
    reset();
    start_with(text);
    run_module(kModule, args_);
    EXPECT_EQ(g_runs_528 + g_runs_608, 0);
    const std::string expected = std::string("T ") + args_.argv[2] + " 0 ";
    EXPECT_EQ(std::string(reply().line).substr(0, expected.size()), expected);
  }
}

TEST_F(ModuleMain, ChartModuleReplyHasNoZeroWord) {
  start_with("384 091500");
  run_module(kChartModule, args_);
  const DecodedLaunchLine d = reply();
  ASSERT_TRUE(d.valid);
  EXPECT_EQ(std::string(d.line).substr(0, 6), "T 384 ");
  EXPECT_EQ(std::strlen(d.line), 12u);  // "T 384 HHMMSS"
  EXPECT_EQ(host::stdout_text(), "");
}

TEST_F(ModuleMain, WithoutRunRequestPrintsStartMessageAndTouchesNothing) {
  write_file("QORPARMS.IDX", std::vector<uint8_t>(512, 'A'));
  const std::string screen_before = host::screen_text();
  const char* lines[] = {"", "X 3532", "t 3532"};
  for (const char* tail : lines) {
    SCOPED_TRACE(tail);
    LaunchArgs args = decode_launch_line(tail, "VRNMOD1");
    if (std::strcmp(tail, "") != 0) {
      // Lines with a proper body: only the letter is wrong.
      free_launch_args(&args);
      char line[300];
      encode_launch_line(tail, "528 091500", "12345", line, sizeof line);
      args = decode_launch_line(line, "VRNMOD1");
    }
    host::clear_faults();
    EXPECT_EQ(run_module(kModule, args), 0);
    free_launch_args(&args);
    EXPECT_EQ(host::operations_seen(host::FaultKind::open), 0u);
  }
  std::string three_messages;
  for (int i = 0; i < 3; ++i) three_messages += std::string(kStartMessage) + "\n";
  EXPECT_EQ(host::stdout_text(), three_messages);
  EXPECT_EQ(g_runs_528, 0);
  EXPECT_TRUE(host::exec_calls().empty());
  EXPECT_EQ(host::screen_text(), screen_before);
  EXPECT_EQ(settings.current_date, 0);
}

// A directory without a parameter record is no package: the module says
// so, waits for a key and ends, with nothing created, opened for writing
// or run there.
TEST_F(ModuleMain, OutsideAPackageRefusesWithABoxAndTouchesNothing) {
  const struct {
    const char* what;
    std::optional<std::vector<uint8_t>> file;
    const char* reason;
  } cases[] = {
      {"missing", std::nullopt, "This directory is not a package: QORPARMS.IDX is missing."},
      {"no byte", std::vector<uint8_t>{}, "This directory is not a package: QORPARMS.IDX is empty."},
      {"zero block", std::vector<uint8_t>(512, 0),
       "This directory is not a package: QORPARMS.IDX is empty."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("QORPARMS.IDX");
    if (c.file) write_file("QORPARMS.IDX", *c.file);
    reset();
    const auto listing = [] {
      std::set<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(".")) names.insert(e.path().filename());
      return names;
    };
    const std::set<std::string> before = listing();
    host::push_char(' ');
    start_with("528 091500");
    EXPECT_EQ(run_module(kModule, args_), 1);
    EXPECT_EQ(g_runs_528, 0);
    EXPECT_TRUE(host::exec_calls().empty());
    EXPECT_EQ(host::keys_left(), 0u);
    EXPECT_EQ(host::operations_seen(host::FaultKind::create), 0u);
    EXPECT_EQ(listing(), before);
    if (c.file) {
      EXPECT_EQ(read_file("QORPARMS.IDX"), *c.file);
    }
    ASSERT_EQ(testing::screens_at_key_waits().size(), 1u);
    const std::string& screen = testing::screens_at_key_waits()[0];
    EXPECT_NE(row_of(screen, 8).find(" NOT A PACKAGE "), std::string::npos) << screen;
    EXPECT_EQ(row_of(screen, 10).substr((80 - std::strlen(c.reason)) / 2, std::strlen(c.reason)),
              c.reason);
    EXPECT_EQ(row_of(screen, 11).substr(26, 27), "Make one with: vrn init DIR");
    EXPECT_EQ(row_of(screen, 13).substr(27, 25), "Press any key to continue");
    EXPECT_EQ(host::screen_text().find("NOT A PACKAGE"), std::string::npos);  // put back
    EXPECT_NE(host::stderr_text().find(c.reason), std::string::npos);
  }
}

TEST_F(ModuleMain, FailedRestartShowsFunctionErrorBoxAndWaitsForAKey) {
  const struct {
    int error;
    const char* message;
  } cases[] = {
      {2, "Function not installed."},
      {24, "Too many open files. Cannot load function."},
      {8, "Call QOR for assistance"},
      {5, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    reset();
    host::set_exec_result(c.error);
    host::push_char(' ');
    start_with("528 091500");
    EXPECT_EQ(run_module(kModule, args_), 0);
    EXPECT_EQ(host::keys_left(), 0u);
    ASSERT_EQ(testing::screens_at_key_waits().size(), 1u);
    const std::string& screen = testing::screens_at_key_waits()[0];
    if (c.message == nullptr) {
      EXPECT_EQ(screen.find("FUNCTION ERROR"), std::string::npos);
      continue;
    }
    EXPECT_NE(row_of(screen, 2).find(" FUNCTION ERROR "), std::string::npos);
    const auto column = static_cast<size_t>((80 - std::strlen(c.message)) / 2);
    EXPECT_EQ(row_of(screen, 4).substr(column, std::strlen(c.message)), c.message);
    EXPECT_EQ(row_of(screen, 6).substr(27, 25), "Press any key to continue");
  }
}

TEST_F(ModuleMain, ChartModuleRepeatsStartMessageWhenShellCannotStart) {
  host::set_exec_result(2);
  host::push_char(' ');
  start_with("384 091500");
  EXPECT_EQ(run_module(kChartModule, args_), 0);
  EXPECT_EQ(host::stdout_text(), std::string(kStartMessage) + "\n");
}

TEST(FunctionCode, ReadsLikeTheCLibraryAndWrapsIn16Bits) {
  const struct {
    const char* text;
    int16_t code;
  } cases[] = {{"528", 528}, {"  608x", 608}, {"-12", -12}, {"+7", 7},
               {"", 0},      {"abc", 0},      {"65536", 0}, {"99999999999999999999", -1}};
  for (const auto& c : cases) EXPECT_EQ(function_code_of(c.text), c.code) << c.text;
}

}  // namespace
}  // namespace vrn
