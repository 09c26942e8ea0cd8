// Directory searches and case-insensitive names of the DOS file services,
// on the memory file system: the order and matches of find-first/next,
// names renamed or removed while a search runs, names differing only in
// case, and the per-directory name map kept current by this process's own
// changes and by changes made underneath it (as another process would).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/file_system.h"
#include "host/memory_file_system.h"

namespace host {
namespace {

// The memory file system, counting its listings.
class CountingFileSystem final : public FileSystem {
 public:
  FileResult open(const std::string& p, OpenMode m) override { return inner.open(p, m); }
  FileResult create(const std::string& p, bool e) override { return inner.create(p, e); }
  FileResult close(int32_t f) override { return inner.close(f); }
  FileResult read_at(int32_t f, int64_t o, void* b, uint32_t c) override { return inner.read_at(f, o, b, c); }
  FileResult write_at(int32_t f, int64_t o, const void* b, uint32_t c) override { return inner.write_at(f, o, b, c); }
  FileResult size(int32_t f) override { return inner.size(f); }
  FileResult truncate(int32_t f, uint64_t s) override { return inner.truncate(f, s); }
  FileResult sync(int32_t f) override { return inner.sync(f); }
  FileResult lock(int32_t f, LockKind k) override { return inner.lock(f, k); }
  FileResult stat(const std::string& p, FileInfo* i) override { return inner.stat(p, i); }
  FileResult rename(const std::string& a, const std::string& b) override { return inner.rename(a, b); }
  FileResult remove(const std::string& p) override { return inner.remove(p); }
  FileResult make_directory(const std::string& p) override { return inner.make_directory(p); }
  FileResult list_directory(const std::string& p, std::vector<std::string>* n) override {
    ++listings;
    return inner.list_directory(p, n);
  }

  MemoryFileSystem inner;
  int listings = 0;
};

class DosFind : public ::testing::Test {
 protected:
  void SetUp() override { set_file_system(&fs_); }
  void TearDown() override {
    dos_close_all();
    set_file_system(nullptr);
  }
  // Files made underneath the DOS services, as another program would.
  void put(const std::vector<std::string>& paths, const std::string& text = "x") {
    FileImage image;
    for (const std::string& p : paths) image[p] = std::vector<uint8_t>(text.begin(), text.end());
    fs_.inner.load(image);
  }
  std::vector<std::string> search(const std::string& pattern, uint8_t attributes, int* first_result = nullptr) {
    std::vector<std::string> names;
    FindData f;
    int r = dos_find_first(pattern, attributes, &f);
    if (first_result) *first_result = r;
    for (; r == 0; r = dos_find_next(&f)) names.push_back(f.name);
    return names;
  }
  // The name an open of `dos_name` lands on, "" when none.
  std::string resolved(const std::string& dos_name) {
    const std::string path = host_path(dos_name);
    FileInfo info;
    fs_.stat(path, &info);
    return info.exists ? path : std::string();
  }

  CountingFileSystem fs_;
};

TEST_F(DosFind, SearchGivesMatchesInByteOrder) {
  put({"D/b.DTA", "D/A.DTA", "D/a.dta", "D/C.IDX", "D/Z1.DTA", "D/_x.dta", "D/SUB.DTA/inner.dta", "D/ab.dtax"});
  struct Case {
    const char* pattern;
    uint8_t attributes;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"D\\*.DTA", 0, {"A.DTA", "Z1.DTA", "_x.dta", "a.dta", "b.DTA"}},
      {"D\\*.DTA", kAttrDirectory, {"A.DTA", "SUB.DTA", "Z1.DTA", "_x.dta", "a.dta", "b.DTA"}},
      {"d\\?.dta", 0, {"A.DTA", "a.dta", "b.DTA"}},
      {"D\\*.*", 0, {"A.DTA", "C.IDX", "Z1.DTA", "_x.dta", "a.dta", "ab.dtax", "b.DTA"}},
      {"D\\a*", 0, {"A.DTA", "a.dta", "ab.dtax"}},
      // Without wildcards: every name equal to it ignoring case.
      {"D\\a.Dta", 0, {"A.DTA", "a.dta"}},
      {"D\\SUB.DTA", 0, {}},
      {"D\\SUB.DTA", kAttrDirectory, {"SUB.DTA"}},
      {"D\\*.XYZ", 0, {}},
      {"NOWHERE\\*.DTA", 0, {}},
  };
  for (const Case& c : cases) {
    int first = -1;
    EXPECT_EQ(search(c.pattern, c.attributes, &first), c.names) << c.pattern;
    EXPECT_EQ(first, c.names.empty() ? kDosErrorNotFound : 0) << c.pattern;
  }
}

TEST_F(DosFind, SearchReadsTheDirectoryOnceAndLetsGoAtTheEnd) {
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i) paths.push_back("T/F" + std::to_string(1000 + i) + ".DTA");
  put(paths, "12345");
  const int before = fs_.listings;
  FindData f;
  int count = 0;
  int r = dos_find_first("T\\*.DTA", 0, &f);
  for (; r == 0; r = dos_find_next(&f)) {
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.attribute, kAttrArchive);
    ++count;
  }
  EXPECT_EQ(count, 200);
  EXPECT_EQ(r, 18);
  EXPECT_EQ(fs_.listings - before, 1);
  EXPECT_EQ(f.matches.capacity(), 0u);
  EXPECT_EQ(dos_find_next(&f), 18);
}

// A caller that renames or removes files as it goes (a list rebuild renames
// data files to their header's symbol) gets every other file once, never a
// renamed one again, and not one removed before its turn.
TEST_F(DosFind, RenamesAndRemovesDuringASearch) {
  put({"T/A.DTA", "T/B.DTA", "T/C.DTA", "T/D.DTA", "T/E.DTA", "T/F.DTA"});
  std::vector<std::string> seen;
  FindData f;
  for (int r = dos_find_first("T\\*.DTA", 0, &f); r == 0; r = dos_find_next(&f)) {
    seen.push_back(f.name);
    if (f.name == "A.DTA") {
      ASSERT_TRUE(dos_rename("T\\A.DTA", "T\\Z.DTA").ok());    // to a later place
    }
    if (f.name == "B.DTA") {
      ASSERT_TRUE(dos_delete("T\\B.DTA").ok());                // itself
    }
    if (f.name == "C.DTA") {
      ASSERT_TRUE(dos_delete("T\\E.DTA").ok());                // one ahead
    }
    if (f.name == "D.DTA") {
      ASSERT_TRUE(fs_.inner.rename("T/F.DTA", "T/0.DTA").ok());  // underneath, ahead
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A.DTA", "B.DTA", "C.DTA", "D.DTA"}));
  EXPECT_EQ(search("T\\*.DTA", 0), (std::vector<std::string>{"0.DTA", "C.DTA", "D.DTA", "Z.DTA"}));
}

TEST_F(DosFind, NamesDifferingOnlyInCaseResolveToTheListingsFirst) {
  put({"T/abc.dta", "T/ABC.dta", "T/Abc.DTA", "t2/x.dta"});
  std::vector<std::string> listing;
  ASSERT_TRUE(fs_.inner.list_directory("T", &listing).ok());
  std::string first;
  for (const std::string& n : listing)
    if (first.empty() && (n == "abc.dta" || n == "ABC.dta" || n == "Abc.DTA")) first = n;
  EXPECT_EQ(resolved("T\\ABC.DTA"), "T/" + first);
  EXPECT_EQ(resolved("T\\abc.dta"), "T/abc.dta");  // an exact name is taken as it is
  EXPECT_EQ(resolved("t\\Abc.dta"), "T/" + first);
  EXPECT_EQ(resolved("T2\\X.DTA"), "t2/x.dta");
  EXPECT_EQ(resolved("T\\ABD.DTA"), "");
}

// The map of a directory is read once and follows this process's own
// changes without reading it again; a change made underneath is seen at
// the next look.
TEST_F(DosFind, NameMapFollowsOwnChangesAndChangesUnderneath) {
  std::vector<std::string> paths;
  for (int i = 0; i < 100; ++i) paths.push_back("T/f" + std::to_string(i) + ".dta");
  put(paths);
  const int before = fs_.listings;
  for (int i = 0; i < 100; ++i) {
    const std::string name = "F" + std::to_string(i) + ".DTA";
    const FileResult opened = dos_open("T\\" + name, OpenMode::read);
    ASSERT_TRUE(opened.ok()) << name;
    dos_close(opened.handle());
    // Own changes between the looks: a rename, a new file, a new
    // directory, a removal.
    ASSERT_TRUE(dos_rename("T\\" + name, "T\\G" + std::to_string(i) + ".dta").ok());
    if (i % 10 == 0) {
      const FileResult made = dos_create("T\\N" + std::to_string(i) + ".DTA");
      ASSERT_TRUE(made.ok());
      dos_close(made.handle());
      ASSERT_TRUE(dos_mkdir("T\\S" + std::to_string(i)).ok());
    }
    if (i % 10 == 5) {
      ASSERT_TRUE(dos_delete("T\\g" + std::to_string(i - 1) + ".DTA").ok());
    }
  }
  EXPECT_EQ(fs_.listings - before, 1);
  EXPECT_EQ(resolved("T\\g7.DTA"), "T/G7.dta");
  EXPECT_EQ(resolved("T\\f7.DTA"), "");
  EXPECT_EQ(resolved("T\\g4.dta"), "");
  EXPECT_EQ(resolved("T\\n10.dta"), "T/N10.DTA");
  EXPECT_EQ(resolved("T\\s10"), "T/S10");
  EXPECT_EQ(fs_.listings - before, 1);

  // Underneath: a new name, a rename and a removal, each seen at once.
  ASSERT_TRUE(fs_.create("T/new.dta", false).ok());
  EXPECT_EQ(resolved("T\\NEW.DTA"), "T/new.dta");
  ASSERT_TRUE(fs_.rename("T/G8.dta", "T/h8.dta").ok());
  EXPECT_EQ(resolved("T\\G8.DTA"), "");
  EXPECT_EQ(resolved("T\\H8.DTA"), "T/h8.dta");
  ASSERT_TRUE(fs_.remove("T/h8.dta").ok());
  EXPECT_EQ(resolved("T\\H8.DTA"), "");
  // A second spelling of a name made underneath takes its place in the
  // listing's order.
  ASSERT_TRUE(fs_.create("T/G9.DTA", false).ok());
  EXPECT_EQ(resolved("T\\g9.DTA"), "T/G9.DTA");

  // A renamed directory takes its names along.
  ASSERT_TRUE(dos_rename("T", "U").ok());
  EXPECT_EQ(resolved("u\\g7.DTA"), "U/G7.dta");
  EXPECT_EQ(resolved("T\\g7.DTA"), "");
}

}  // namespace
}  // namespace host
