// Import and Export in a real terminal: a CSV file of prices imported from
// the shell menu's entry (a new security added, a Saturday refused), the
// summary in the notice, the refusal in the printer spool, then the same
// package read back with `vrn export` and `vrn verify`.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/command_output.h"
#include "tests/e2e/scratch_package.h"
#include "tests/e2e/tmux_session.h"

namespace e2e {
namespace {

TEST(DataIoEndToEnd, PricesImportedFromTheMenuAndReadBack) {
  ScratchPackage package("vrn_data_io_e2e");
  ASSERT_FALSE(package.path.empty());
  std::ofstream(package.path + "/PRICES.CSV") << "Date,Open,High,Low,Close,Volume\r\n"
                                                 "2024-03-04,10.5,11,10,10.75,1200\r\n"
                                                 "2024-03-05,10.75,11.25,10.5,11,1500\r\n"
                                                 "2024-03-09,11,11,11,11,1\r\n";  // a Saturday
  SessionOptions options;
  options.directory = package.path;
  TmuxSession s("./VRN.EXE", options);
  ASSERT_TRUE(s.started());
  if (s.wait_for_text("Move the current date forward")) s.send_text("n");
  ASSERT_TRUE(s.wait_for_text("I  Import and Export")) << s.screen_text();
  s.send_text("I");
  ASSERT_TRUE(s.wait_for_text("Choose 1 to 7")) << s.screen_text();
  s.send_text("1");
  // The field editor drops keys typed before it starts: wait for its prompt.
  ASSERT_TRUE(s.wait_for_text("The CSV file's name")) << s.screen_text();
  s.send_key("Enter");
  ASSERT_TRUE(s.wait_for_text("2 written, 1 refused, 0 unchanged.  See Printed Output.")) << s.screen_text();
  s.send_text(" ");
  ASSERT_TRUE(s.wait_for_text("Choose 1 to 7")) << s.screen_text();
  s.send_key("Escape");
  ASSERT_TRUE(s.wait_for_text("Q  Quit")) << s.screen_text();
  s.send_text("q");
  ASSERT_TRUE(s.wait_for_exit());

  std::ifstream spool(package.path + "/VRNPRINT.SPL", std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(spool)), {});
  EXPECT_NE(printed.find(":4: refused: weekend or holiday: 2024-03-09"), std::string::npos) << printed;
  const std::string cd = "cd '" + package.path + "' && ";
  EXPECT_EQ(command_output(cd + program_path("vrn") + " export prices PRICES"),
            "Symbol,Date,Open,High,Low,Close,Volume\r\n"
            "PRICES,2024-03-04,10.50,11.00,10.00,10.75,1200\r\n"
            "PRICES,2024-03-05,10.75,11.25,10.50,11.00,1500\r\n");
  EXPECT_NE(command_output(cd + program_path("vrn") + " verify PRICES; echo exit $?").find("0 findings in 0 files\nexit 0"),
            std::string::npos);
}

// The commands as a user types them: output and input files named relative
// to where the command is given, a file to be made by export included.
TEST(DataIoEndToEnd, DemoExportedToFilesImportsIntoAFreshPackageToTheSameBytes) {
  ScratchPackage scratch("vrn_data_io_files", "fresh");
  ASSERT_FALSE(scratch.path.empty());
  const std::string vrn = program_path("vrn");
  const std::string demo = scratch.root + "/demo";
  ASSERT_EQ(std::system((vrn + " init '" + demo + "' --demo >/dev/null").c_str()), 0);
  const std::string in_demo = "cd '" + demo + "' && ";
  for (const char* what : {"prices --all -o ../all.csv", "tickers -o ../tk.csv", "market -o ../mk.csv"})
    ASSERT_EQ(std::system((in_demo + vrn + " export " + what).c_str()), 0) << what;
  const std::string in_fresh = "cd '" + scratch.path + "' && ";
  EXPECT_NE(command_output(in_fresh + vrn + " import tickers ../tk.csv").find(" written, 0 refused"), std::string::npos);
  EXPECT_NE(command_output(in_fresh + vrn + " import prices ../all.csv").find(" written, 0 refused"), std::string::npos);
  EXPECT_NE(command_output(in_fresh + vrn + " import market ../mk.csv").find(" written, 0 refused"), std::string::npos);
  const auto bytes_of = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(demo + "/TICKERS")) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || name.substr(name.size() - 4) != ".DTA") continue;
    EXPECT_EQ(bytes_of(entry.path().string()), bytes_of(scratch.path + "/TICKERS/" + name)) << name;
    ++compared;
  }
  EXPECT_GE(compared, 9);
  EXPECT_EQ(bytes_of(demo + "/TICKERS/TICLIST.DAT"), bytes_of(scratch.path + "/TICKERS/TICLIST.DAT"));
  EXPECT_EQ(bytes_of(demo + "/MARKET/MKTDATA.DAT"), bytes_of(scratch.path + "/MARKET/MKTDATA.DAT"));
}

}  // namespace
}  // namespace e2e
