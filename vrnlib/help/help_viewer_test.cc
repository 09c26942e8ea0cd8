// The help viewer: where messages are found, how they are paged, where
// their text goes, and what it does with missing and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "tests/support/form_test_kit.h"
#include "tests/support/help_test_support.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/help/help.h"
#include "vrnlib/help/message_reader.h"
#include "vrnlib/help/message_writer.h"
#include "vrnlib/screen/video.h"

namespace vrn {
namespace {

using help_test::captured_screens;
using help_test::PageImage;
using help_test::row_of;

constexpr const char* kFile = "TEST.MSG";

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    help_test::set_viewer_colours();
    set_help_file_name(kFile);
  }
  void TearDown() override {
    show_help(-1);
    host::dos_close_all();
  }

  // A new message file holding the given messages, each one screen page.
  struct Message {
    int16_t number;
    MessageWindow window;
    std::vector<std::string> lines;
  };
  void write_messages(const std::vector<Message>& messages) {
    int16_t h = host::dos_create(kFile).handle();
    ASSERT_GE(h, 5);
    ASSERT_EQ(start_message_file(h), 0);
    for (const Message& m : messages) {
      std::vector<const char*> texts;
      for (const std::string& l : m.lines) texts.push_back(l.c_str());
      ASSERT_EQ(write_message_lines(h, m.number, m.window, texts.data(),
                                    static_cast<int16_t>(texts.size())),
                0);
    }
    host::dos_close(h);
  }

  // Opens the file, shows message n with the keys queued, and checks that
  // the viewer gave back the screen as it found it.
  void view(int16_t n) {
    ASSERT_EQ(show_help(0), 0);
    const std::string before = host::screen_text();
    help_test::capture_on_flush();
    show_help(n);
    EXPECT_EQ(host::screen_text(), before) << "the screen was not restored";
  }

  help_test::ScratchDirectory scratch_;
};

std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// Message n is entry (n-1) mod 63 of the index page reached after (n-1)/63
// steps; the file here is built byte by byte, not by the writer.
TEST_F(HelpViewerTest, FindsMessagesThroughTheIndexChain) {
  PageImage image;
  auto set_entry = [&](uint16_t index_page, int entry, uint16_t text_page, const char* text) {
    uint8_t* p = image.page(index_page) + 8 * entry;
    put_word_le(p, 0, text_page);
    p[2] = 1;  // one line
    p[3] = 5, p[4] = 9, p[5] = 10, p[6] = 60, p[7] = 1;
    uint8_t* t = image.page(text_page);
    t[2] = '|';
    t[3] = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(t + 4, text, std::strlen(text));
    t[4 + std::strlen(text)] = '~';
  };
  put_word_le(image.page(1), 510, 2);
  set_entry(1, 0, 3, "message one");
  set_entry(1, 62, 4, "message sixty-three");
  set_entry(2, 0, 5, "message sixty-four");
  image.write(kFile);

  struct Case {
    int16_t n;
    const char* shown;  // nullptr: nothing is shown
  } cases[] = {
      {1, "message one"},   {63, "message sixty-three"}, {64, "message sixty-four"},
      {2, nullptr},         {65, nullptr},               {127, nullptr},  // past the chain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    host::push_char('x');
    view(c.n);
    if (c.shown == nullptr) {
      EXPECT_TRUE(captured_screens().empty());
      EXPECT_EQ(host::keys_left(), 1u);
      host::start_headless();  // drop the unused key
      help_test::set_viewer_colours();
      show_help(-1);
    } else {
      ASSERT_EQ(captured_screens().size(), 1u);
      EXPECT_EQ(row_of(captured_screens()[0], 6).substr(12, std::strlen(c.shown)), c.shown);
    }
  }
}

// 30 lines in a window of rows 3 to 20 (16 text rows) make two pages.
TEST_F(HelpViewerTest, PagesWithPgDnAndPgUp) {
  write_messages({{7, {3, 20, 5, 74, 2}, numbered_lines(30)}});
  host::push_extended(keys::page_down);
  host::push_extended(keys::page_down);  // on the last page: ignored
  host::push_extended(keys::page_up);
  host::push_char('q');
  view(7);

  const std::vector<std::string>& s = captured_screens();
  ASSERT_EQ(s.size(), 4u);
  const std::string first_prompt = "Press PgDn key to go to next page or any other key to exit.";
  const std::string last_prompt = "Press PgUp key to go to previous page or any other key to exit.";
  auto text_at = [&](const std::string& screen, int row) {
    std::string r = row_of(screen, row).substr(7, 66);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  };
  auto prompt_of = [&](const std::string& screen) {
    std::string r = row_of(screen, 24);
    size_t a = r.find_first_not_of(' '), b = r.find_last_not_of(' ');
    return r.substr(a, b - a + 1);
  };
  EXPECT_EQ(text_at(s[0], 4), "line 1");
  EXPECT_EQ(text_at(s[0], 19), "line 16");
  EXPECT_EQ(prompt_of(s[0]), first_prompt);
  EXPECT_EQ(text_at(s[1], 4), "line 17");
  EXPECT_EQ(text_at(s[1], 17), "line 30");
  EXPECT_EQ(text_at(s[1], 18), "");
  EXPECT_EQ(prompt_of(s[1]), last_prompt);
  EXPECT_EQ(s[2], s[1]);
  EXPECT_EQ(s[3], s[0]);
}

TEST_F(HelpViewerTest, ThreePagesUseTheMiddlePrompt) {
  write_messages({{1, {0, 6, 0, 79, 1}, numbered_lines(12)}});  // 5 rows a page
  host::push_extended(keys::page_down);
  host::push_char(13);
  view(1);
  ASSERT_EQ(captured_screens().size(), 2u);
  EXPECT_NE(row_of(captured_screens()[1], 24).find(
                "Press PgDn key to go to next page or PgUp to go to previous page."),
            std::string::npos);
}

TEST_F(HelpViewerTest, OnePageEndsOnAnyKeyWithItsColours) {
  write_messages({{2, {3, 20, 5, 74, 2}, numbered_lines(16)}});
  host::push_extended(keys::page_down);  // any key, PgDn too
  host::push_char('z');
  view(2);
  ASSERT_EQ(captured_screens().size(), 1u);
  EXPECT_EQ(host::keys_left(), 1u);
  const std::string& s = captured_screens()[0];
  const std::string prompt = "Press any key to exit help message.";
  EXPECT_EQ(row_of(s, 24).substr((80 - prompt.size()) / 2, prompt.size()), prompt);
}

TEST_F(HelpViewerTest, DrawsFrameTextAndPromptInTheirColours) {
  write_messages({{3, {3, 10, 5, 74, 2}, {"                 Title ", "text"}}});
  host::push_char('z');
  ASSERT_EQ(show_help(0), 0);
  // The colours are checked on the screen as it stands while the key is read.
  struct Probe {
    int row, column;
    uint8_t attribute;
    uint8_t character;
  };
  std::vector<Probe> seen;
  static std::vector<Probe>* sink;
  sink = &seen;
  static host::Backend wrapped;
  static void (*inner)();
  wrapped = host::backend();
  inner = wrapped.flush;
  wrapped.flush = [] {
    constexpr std::pair<int, int> kCells[] = {{3, 5}, {3, 40}, {5, 7}, {24, 0}};
    for (auto [r, c] : kCells)
      sink->push_back({r, c, host::cell_attr(r, c), host::cell_char(r, c)});
    inner();
  };
  host::set_backend(wrapped);
  show_help(3);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].character, 201);              // double frame corner
  EXPECT_EQ(seen[0].attribute, 0x3B);             // frame 11 on 3
  EXPECT_EQ(seen[1].attribute, 0x3B);             // title in the frame foreground
  EXPECT_EQ(seen[2].character, 't');              // text row 5, column left + 2
  EXPECT_EQ(seen[2].attribute, 0x1E);             // dialog text 14 on 1
  EXPECT_EQ(seen[3].attribute, 0x4F);             // notice 15 on 4
}

// Text starts at left + 2, or at left + 1 when the inside is 2 columns or
// narrower; it never runs over the right frame.
TEST_F(HelpViewerTest, PlacesAndCutsTextInsideTheWindow) {
  struct Case {
    uint8_t left, right;
    int column;
    const char* shown;
  } cases[] = {
      {10, 13, 11, "ab"},        // inside 2
      {10, 12, 11, "a"},         // inside 1
      {10, 14, 12, "ab"},        // inside 3: from left + 2 to right - 1
      {60, 79, 62, "abcdefghijklmnopq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.right - c.left - 1);
    write_messages({{1, {2, 6, c.left, c.right, 1}, {"abcdefghijklmnopqrstuvwxyz"}}});
    host::push_char('x');
    view(1);
    ASSERT_EQ(captured_screens().size(), 1u);
    const std::string row = row_of(captured_screens()[0], 3);
    EXPECT_EQ(row.substr(c.column, std::strlen(c.shown)), c.shown);
    EXPECT_EQ(static_cast<uint8_t>(row[c.right]), 179) << "right frame overwritten";
    show_help(-1);
  }
}

TEST_F(HelpViewerTest, WithoutAMessageFileRequestsDoNothing) {
  EXPECT_EQ(show_help(0), -1);
  const std::string before = host::screen_text();
  host::push_extended(keys::f1);
  EXPECT_EQ(show_help(5), 5);
  EXPECT_EQ(host::keys_left(), 1u);
  EXPECT_EQ(host::screen_text(), before);
  EXPECT_EQ(show_help(-1), 0);
}

TEST_F(HelpViewerTest, OpenAndCloseKeepNoHandle) {
  write_messages({{1, {3, 8, 5, 74, 2}, {"x"}}});
  const int open_before = host::dos_open_handle_count();
  EXPECT_EQ(show_help(0), 0);
  EXPECT_EQ(show_help(0), 0);  // opened again: the first handle is closed
  EXPECT_EQ(host::dos_open_handle_count(), open_before + 1);
  EXPECT_EQ(show_help(-1), 0);
  EXPECT_EQ(host::dos_open_handle_count(), open_before);
  EXPECT_EQ(show_help(1), 1);  // closed: not shown
  EXPECT_EQ(show_help(-1), 0);
}

// Damaged files: the viewer ends, restores the screen, and shows only
// what the file really holds.
TEST_F(HelpViewerTest, SurvivesDamagedFiles) {
  struct Case {
    const char* what;
    void (*damage)(PageImage*);
    int16_t n;
    bool shown;
    bool ring_is_whole;  // the list holds just the three lines
  };
  auto good_entry = [](PageImage* image, uint8_t count) {
    uint8_t* e = image->page(1);
    put_word_le(e, 0, 2);
    e[2] = count, e[3] = 3, e[4] = 8, e[5] = 5, e[6] = 74, e[7] = 2;
    uint8_t* t = image->page(2);
    const char items[] = "^\x03one^\x03two^\x05three";  // no "\" and no "~"
    std::memcpy(t + 2, items, sizeof items - 1);
  };
  static decltype(good_entry) make = good_entry;
  const Case cases[] = {
      {"text chain loops to itself", [](PageImage* i) { make(i, 3); put_word_le(i->page(2), 0, 2); },
       1, true, false},
      {"index chain loops", [](PageImage* i) { make(i, 3); put_word_le(i->page(1), 510, 1); },
       2000, false, true},
      {"window below the screen", [](PageImage* i) { make(i, 3); i->page(1)[4] = 30; }, 1, false, true},
      {"window right of the screen", [](PageImage* i) { make(i, 3); i->page(1)[6] = 90; }, 1,
       false, true},
      {"window upside down", [](PageImage* i) { make(i, 3); i->page(1)[3] = 20; }, 1, false, true},
      {"window without a text row", [](PageImage* i) { make(i, 3); i->page(1)[4] = 4; }, 1, false, true},
      {"unknown frame style", [](PageImage* i) { make(i, 3); i->page(1)[7] = 9; }, 1, false, true},
      {"line count 255 with three lines", [](PageImage* i) { make(i, 255); }, 1, true, true},
      {"first text page past the end", [](PageImage* i) { make(i, 3); put_word_le(i->page(1), 0, 40); },
       1, false, true},
      {"text chain runs off the file", [](PageImage* i) { make(i, 3); put_word_le(i->page(2), 0, 77); },
       1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageImage image;
    c.damage(&image);
    image.write(kFile);
    for (int i = 0; i < 5; ++i) host::push_extended(keys::page_down);
    host::push_char('x');
    view(c.n);
    EXPECT_EQ(!captured_screens().empty(), c.shown);
    if (c.shown) {
      // One page; with just three lines the ring is not walked twice.
      const std::string& s = captured_screens().front();
      EXPECT_EQ(row_of(s, 4).substr(7, 3), "one");
      EXPECT_EQ(row_of(s, 6).substr(7, 5), "three");
      if (c.ring_is_whole) {
        EXPECT_EQ(row_of(s, 7).substr(7, 3), "   ");
      }
      EXPECT_NE(row_of(s, 24).find("Press any key to exit help message."), std::string::npos);
    }
    host::start_headless();
    help_test::set_viewer_colours();
    show_help(-1);
  }
}

// The line list by the viewer's rule: a "<" item or a "|" item replaces
// the current line, so the first line of a later page replaces the last
// line of the page before.
TEST_F(HelpViewerTest, BuildsTheLineListByTheMarkerRule) {
  struct Case {
    std::vector<MessageItem> items;
    std::vector<std::string> lines;  // text + mark
  } cases[] = {
      {{{'^', "a"}, {'^', "b"}, {'\\', "c"}}, {"a<", "b=", "c>"}},
      {{{'^', "a"}, {'\\', "b"}, {'^', "c"}, {'\\', "d"}}, {"a<", "c<", "d>"}},
      {{{'|', "a"}}, {"a>"}},
      {{{'|', "a"}, {'|', "b"}}, {"b>"}},
      {{{'^', "a"}, {'|', "b"}, {'^', "c"}}, {"b>", "c="}},
  };
  for (const Case& c : cases) {
    int16_t h = host::dos_create(kFile).handle();
    ASSERT_EQ(start_message_file(h), 0);
    ASSERT_EQ(write_message_items(h, 1, {3, 9, 5, 74, 2}, 9, c.items.data(),
                                  static_cast<int16_t>(c.items.size())),
              0);
    HelpMessage m;
    ASSERT_EQ(read_message(h, 1, &m), 0);
    std::vector<std::string> got;
    const HelpLine* line = m.first;
    do {
      got.push_back(std::string(line->text) + line->mark);
      EXPECT_EQ(line->next->prev, line);
      line = line->next;
    } while (line != m.first);
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(m.line_total, static_cast<int16_t>(c.lines.size()));
    release_message(&m);
    host::dos_close(h);
  }
}

TEST_F(HelpViewerTest, TakesTheTitleFromCharacters16To53) {
  struct Case {
    std::string first_line;
    std::string title;
  } cases[] = {
      {"short", ""},
      {std::string(16, '.') + " Ticker Symbol ", " Ticker Symbol "},
      {std::string(16, '.') + std::string(40, 'T') + "tail", std::string(38, 'T')},
  };
  for (const Case& c : cases) {
    write_messages({{1, {3, 9, 5, 79, 2}, {c.first_line, "x"}}});
    int16_t h = host::dos_open(kFile, host::OpenMode::read).handle();
    HelpMessage m;
    ASSERT_EQ(read_message(h, 1, &m), 0);
    EXPECT_EQ(std::string(m.title), c.title);
    release_message(&m);
    host::dos_close(h);
  }
}

}  // namespace
}  // namespace vrn

namespace vrn {
namespace {

// F1 in a form while the module has no message file: the edit goes on as
// if the key had not been pressed.
TEST(HelpInForms, F1WithoutAMessageFileDoesNothing) {
  help_test::ScratchDirectory scratch;
  form_test::start_form_test();
  set_help_file_name("NONE.MSG");
  ASSERT_EQ(show_help(0), -1);
  form_test::FieldRun r =
      form_test::run_field({.initial = "ABC", .row = 5, .column = 30, .help = 7, .prompt = "Type."},
                           "<Right><F1>x<Enter>");
  show_help(-1);
  ASSERT_EQ(r.waits.size(), 4u);  // Right, F1, x, Enter: no wait of a viewer
  EXPECT_EQ(r.waits[2].message, r.waits[1].message);
  EXPECT_EQ(r.waits[2].cells, r.waits[1].cells);
  EXPECT_EQ(r.waits[2].cursor_column, 1);
  EXPECT_EQ(r.value, "AxC");
}

}  // namespace
}  // namespace vrn
