// The durability setting file: what its text means, how a rewrite keeps
// the other lines, and the file missing, unreadable or written.
#include "vrnlib/base/durability_setting.h"

#include <gtest/gtest.h>

#include "host/change_file_system.h"
#include "host/file_system.h"
#include "host/memory_file_system.h"

namespace vrn {
namespace {

using host::Durability;

TEST(DurabilitySetting, TextSaysProcessOnlyInSoManyWords) {
  const struct {
    const char* text;
    Durability level;
  } cases[] = {
      {"", Durability::power},
      {"durability=power\n", Durability::power},
      {"durability=process\n", Durability::process},
      {" durability = process \r\n", Durability::process},
      {"durability=PROCESS\n", Durability::power},  // only the word itself
      {"durability=fast\n", Durability::power},
      {"colour=blue\ndurability=process", Durability::process},  // no line end at the end
      {"durability=process\ndurability=power\n", Durability::power},  // the last line holds
      {"# durability=process\n", Durability::power},
  };
  for (const auto& c : cases) EXPECT_EQ(durability_of_config(c.text), c.level) << c.text;
}

TEST(DurabilitySetting, RewriteSetsTheOneLineAndKeepsTheOthers) {
  EXPECT_EQ(config_with_durability("", Durability::process), "durability=process\n");
  EXPECT_EQ(config_with_durability("a=1\ndurability=power\nb=2\n", Durability::process),
            "a=1\ndurability=process\nb=2\n");
  EXPECT_EQ(config_with_durability("a=1", Durability::power), "a=1\ndurability=power\n");
  EXPECT_EQ(config_with_durability("durability=power\ndurability=process\n", Durability::process),
            "durability=process\n");
}

TEST(DurabilitySetting, FileMissingUnreadableOrWritten) {
  host::MemoryFileSystem memory;
  host::ChangeFileSystem change(&memory);
  host::set_file_system(&change);
  EXPECT_EQ(read_durability_setting(), Durability::power);  // missing
  memory.load({{"VRN.CFG", {}}});
  EXPECT_EQ(read_durability_setting(), Durability::power);  // empty
  memory.load({{"VRN.CFG", {'x', '=', '1', '\n'}}});
  ASSERT_EQ(write_durability_setting(Durability::process), 0);
  EXPECT_FALSE(change.in_change());
  ASSERT_TRUE(change.checkpoint_all().ok());  // as at the program's end
  const host::FileImage files = memory.image();
  const std::string text(files.at("VRN.CFG").begin(), files.at("VRN.CFG").end());
  EXPECT_EQ(text, "x=1\ndurability=process\n");
  EXPECT_EQ(files.count("VRNPKG.JNL"), 0u);
  EXPECT_EQ(read_durability_setting(), Durability::process);
  apply_durability_setting();
  EXPECT_EQ(host::change_durability(), Durability::process);
  host::set_change_durability(Durability::power);
  host::set_file_system(nullptr);
}

}  // namespace
}  // namespace vrn
