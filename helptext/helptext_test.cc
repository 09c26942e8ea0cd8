// The compiled message files of the package: every message reads back
// through the viewer's line list exactly as its source says, every help
// number that the forms and functions use has a message, and no message
// window hides the field it explains.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "vrnlib/help/message_reader.h"
#include "vrnlib/help/message_source.h"

namespace vrn {
namespace {

constexpr const char* kFiles[] = {"VRNMOD1", "VRNMOD2", "VRNMOD9D", "VRNLIB", "VRNSHELL"};

MessageSource source_of(const std::string& name) {
  std::ifstream in(std::string(VRN_HELPTEXT_DIR) + "/" + name + ".txt");
  std::stringstream text;
  text << in.rdbuf();
  MessageSource source;
  std::string error;
  EXPECT_EQ(parse_message_source(text.str(), &source, &error), 0) << name << ": " << error;
  return source;
}

int16_t open_compiled(const std::string& name) {
  return host::dos_open(std::string(VRN_MESSAGE_DIR) + "/" + name + ".MSG", host::OpenMode::read).handle();
}

class HelptextTest : public ::testing::Test {
 protected:
  void SetUp() override { host::start_headless(); }
  void TearDown() override { host::dos_close_all(); }
};

TEST_F(HelptextTest, EveryMessageReadsBackAsWritten) {
  for (const char* name : kFiles) {
    SCOPED_TRACE(name);
    const MessageSource source = source_of(name);
    const int16_t handle = open_compiled(name);
    ASSERT_GE(handle, 5) << "compiled file missing";
    for (const SourceMessage& m : source.messages) {
      SCOPED_TRACE(m.number);
      const std::vector<std::string> lines = stored_lines_of(m);
      HelpMessage read;
      ASSERT_EQ(read_message(handle, m.number, &read), 0);
      EXPECT_EQ(read.entry.line_count, lines.size());
      EXPECT_EQ(read.entry.top, m.window.top);
      EXPECT_EQ(read.entry.bottom, m.window.bottom);
      EXPECT_EQ(read.entry.left, m.window.left);
      EXPECT_EQ(read.entry.right, m.window.right);
      EXPECT_EQ(read.entry.frame_style, m.window.frame_style);
      EXPECT_EQ(std::string(read.title), " " + m.title + " ");

      std::vector<std::string> got;
      std::string marks;
      const HelpLine* line = read.first;
      do {
        got.push_back(line->text);
        marks += line->mark;
        line = line->next;
      } while (line != read.first);
      EXPECT_EQ(got, lines);
      // One screen page: the viewer shows every line, and the last ends it.
      std::string want = lines.size() == 1 ? ">" : "<" + std::string(lines.size() - 2, '=') + ">";
      EXPECT_EQ(marks, want);
      release_message(&read);
    }
  }
}

TEST_F(HelptextTest, EveryHelpNumberInUseHasAMessage) {
  struct Use {
    const char* file;
    int first, last;
  } uses[] = {
      {"VRNMOD1", 1, 38},   // ticker, account and option forms; the list functions' pages
      {"VRNMOD1", 60, 60},  // a kept-aside list left by an unfinished Include New Data Files
      {"VRNMOD1", 70, 71},  // the find question of the two lists
      {"VRNMOD2", 1, 17},   // ticker data and market data forms and checks
      {"VRNMOD9D", 22, 25}, // chart forms
      {"VRNLIB", 1, 2},     // the two option questions
      {"VRNLIB", 8, 20},    // the parameter form of the package settings
      {"VRNSHELL", 1, 1},   // F1 on the shell's menu
      {"VRNLIB", 40, 47},   // the shell's Commission Schedules and its form
  };
  for (const Use& u : uses) {
    const MessageSource source = source_of(u.file);
    std::set<int> numbers;
    for (const SourceMessage& m : source.messages) numbers.insert(m.number);
    for (int n = u.first; n <= u.last; ++n) EXPECT_TRUE(numbers.count(n)) << u.file << " " << n;
  }
}

// A reader sees no message numbers: a page that sends the reader to
// another names that page's subject, never "help page 29" or "message 15".
TEST_F(HelptextTest, NoMessageSendsTheReaderToAPageNumber) {
  for (const char* name : kFiles) {
    for (const SourceMessage& m : source_of(name).messages) {
      std::string text;
      for (const std::string& line : m.text) text += line + " ";
      std::string folded;
      for (char c : text) {
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (lower == ' ' && !folded.empty() && folded.back() == ' ') continue;
        folded += lower;
      }
      for (const std::string word : {"page ", "message "}) {
        for (size_t at = folded.find(word); at != std::string::npos;
             at = folded.find(word, at + 1)) {
          const size_t next = at + word.size();
          const char after = next < folded.size() ? folded[next] : ' ';
          EXPECT_FALSE(after >= '0' && after <= '9')
              << name << " message " << m.number << ": " << folded.substr(at, 30);
        }
      }
    }
  }
}

// The cells of each field (or of what a function page talks about) on the
// screen it is shown over; the message's window must leave them visible.
TEST_F(HelptextTest, WindowsLeaveTheExplainedFieldVisible) {
  struct Place {
    const char* file;
    int help;
    int row, column, cells;
  } places[] = {
      // VRNMOD1 ticker form, edited on row 21
      {"VRNMOD1", 2, 21, 1, 8}, {"VRNMOD1", 3, 21, 10, 35}, {"VRNMOD1", 4, 21, 48, 1},
      {"VRNMOD1", 5, 21, 50, 1}, {"VRNMOD1", 6, 21, 52, 1}, {"VRNMOD1", 7, 21, 54, 2},
      {"VRNMOD1", 8, 21, 58, 6}, {"VRNMOD1", 9, 21, 66, 1}, {"VRNMOD1", 10, 21, 68, 1},
      {"VRNMOD1", 11, 21, 70, 8},
      // account form, row 21
      {"VRNMOD1", 12, 21, 1, 5}, {"VRNMOD1", 13, 21, 7, 20}, {"VRNMOD1", 14, 21, 28, 20},
      {"VRNMOD1", 15, 21, 49, 2}, {"VRNMOD1", 16, 21, 53, 2}, {"VRNMOD1", 17, 21, 57, 2},
      {"VRNMOD1", 18, 21, 60, 5}, {"VRNMOD1", 19, 21, 66, 2}, {"VRNMOD1", 20, 21, 69, 7},
      {"VRNMOD1", 21, 21, 77, 2},
      // option information form, row 13
      {"VRNMOD1", 22, 13, 12, 3}, {"VRNMOD1", 23, 13, 20, 8}, {"VRNMOD1", 24, 13, 30, 5},
      {"VRNMOD1", 25, 13, 41, 3}, {"VRNMOD1", 26, 13, 54, 8}, {"VRNMOD1", 27, 13, 64, 1},
      {"VRNMOD1", 37, 13, 41, 3},
      // pages of the list functions, shown over the edit row
      {"VRNMOD1", 28, 21, 1, 8}, {"VRNMOD1", 29, 21, 60, 5}, {"VRNMOD1", 30, 21, 70, 8},
      {"VRNMOD1", 31, 21, 70, 8}, {"VRNMOD1", 32, 21, 48, 1}, {"VRNMOD1", 33, 21, 1, 8},
      {"VRNMOD1", 34, 21, 1, 78}, {"VRNMOD1", 35, 21, 1, 78}, {"VRNMOD1", 36, 21, 1, 78},
      {"VRNMOD1", 38, 21, 1, 78},
      // the find question: the text field on row 7 of its box (rows 5 to 10)
      {"VRNMOD1", 70, 5, 10, 60}, {"VRNMOD1", 70, 10, 10, 60},
      {"VRNMOD1", 71, 5, 10, 60}, {"VRNMOD1", 71, 10, 10, 60},
      // VRNMOD2 ticker data
      {"VRNMOD2", 1, 1, 9, 8}, {"VRNMOD2", 2, 21, 2, 8}, {"VRNMOD2", 3, 21, 13, 52},
      {"VRNMOD2", 4, 21, 69, 8},
      // market data
      {"VRNMOD2", 5, 4, 12, 8}, {"VRNMOD2", 6, 6, 37, 39}, {"VRNMOD2", 7, 7, 37, 39},
      {"VRNMOD2", 8, 8, 37, 39}, {"VRNMOD2", 9, 12, 40, 16}, {"VRNMOD2", 10, 13, 40, 16},
      {"VRNMOD2", 11, 14, 40, 16}, {"VRNMOD2", 12, 15, 40, 16}, {"VRNMOD2", 13, 17, 40, 5},
      {"VRNMOD2", 13, 18, 40, 5}, {"VRNMOD2", 14, 20, 23, 30}, {"VRNMOD2", 15, 6, 37, 39},
      {"VRNMOD2", 16, 7, 37, 39}, {"VRNMOD2", 17, 8, 37, 39},
      // VRNMOD9D: period fields on row 4, index name from column 30 to 38
      {"VRNMOD9D", 22, 4, 38, 1}, {"VRNMOD9D", 22, 4, 77, 1}, {"VRNMOD9D", 24, 4, 30, 9},
      // VRNLIB: the answer of the option questions, and the parameter form
      {"VRNLIB", 1, 14, 68, 2}, {"VRNLIB", 2, 14, 68, 2},
      {"VRNLIB", 8, 3, 38, 29}, {"VRNLIB", 9, 4, 38, 29}, {"VRNLIB", 10, 5, 38, 29},
      {"VRNLIB", 12, 6, 38, 29}, {"VRNLIB", 11, 7, 38, 29}, {"VRNLIB", 13, 8, 38, 29},
      {"VRNLIB", 14, 11, 38, 1}, {"VRNLIB", 14, 12, 38, 1}, {"VRNLIB", 14, 13, 38, 1},
      {"VRNLIB", 15, 14, 38, 1}, {"VRNLIB", 16, 17, 38, 3}, {"VRNLIB", 17, 18, 38, 3},
      {"VRNLIB", 18, 19, 38, 1}, {"VRNLIB", 19, 20, 38, 1}, {"VRNLIB", 20, 21, 38, 1},
      // the shell's commission schedule form: code, description, lines 00 to 14
      {"VRNLIB", 41, 2, 17, 5}, {"VRNLIB", 42, 3, 17, 40},
      {"VRNLIB", 43, 7, 8, 6}, {"VRNLIB", 44, 7, 17, 4}, {"VRNLIB", 45, 7, 26, 4},
      {"VRNLIB", 46, 7, 35, 2}, {"VRNLIB", 47, 7, 48, 2}, {"VRNLIB", 47, 21, 48, 2},
  };
  std::vector<Place> all(std::begin(places), std::end(places));
  // The chart indicator fields: rows 5 to 18 (ticker) and 5 to 19 (market)
  // in columns 38 and 77.
  for (int row = 5; row <= 19; ++row) {
    for (int column : {38, 77}) {
      if (row <= 18) all.push_back({"VRNMOD9D", 23, row, column, 1});
      all.push_back({"VRNMOD9D", 25, row, column, 1});
    }
  }
  for (const char* name : kFiles) {
    const MessageSource source = source_of(name);
    for (const Place& p : all) {
      if (std::string(p.file) != name) continue;
      for (const SourceMessage& m : source.messages) {
        if (m.number != p.help) continue;
        const MessageWindow& w = m.window;
        const bool rows_meet = w.top <= p.row && p.row <= w.bottom;
        const bool columns_meet = w.left <= p.column + p.cells - 1 && p.column <= w.right;
        EXPECT_FALSE(rows_meet && columns_meet)
            << name << " message " << p.help << " hides row " << p.row << " column " << p.column;
      }
    }
  }
}

}  // namespace
}  // namespace vrn
