// The fatal memory error: screen reset, the eleven-line notice, a key, exit
// code 0.
#include "vrnlib/screen/fatal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/headless.h"
#include "host/virtual_pc.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"

namespace vrn {
namespace {

std::string expected_notice() {
  const char* lines[] = {
      "FATAL ERROR - INSUFFICIENT MEMORY AVAILABLE TO RUN PROGRAM",
      "",
      "You may free some memory by eliminating all memory resident",
      "programs.",
      "",
      "In order to prevent file corruption, the program will terminate",
      "after you press a key.",
      "",
      "We suggest you reboot after you press any key and before",
      "proceeding with any other computer operation",
      "",
  };
  std::string text;
  for (const char* l : lines) {
    std::string line = "    " + std::string(l);
    line.resize(68, ' ');
    text += "\n" + line;
  }
  return text;
}

// At exit, reports on the real standard error whether the notice, the
// screen and the keyboard are as they must be when the module ends.
void check_state_on_exit() {
  std::atexit([] {
    int16_t mode, columns, page, row, column;
    get_video_mode(&mode, &columns, &page);
    get_cursor(&row, &column);
    const bool notice = host::stdout_text() == expected_notice();
    const bool screen = mode == 3 && row == 0 && column == 0 && host::cell_attr(10, 10) == 0x07 &&
                        host::cell_char(10, 10) == ' ';
    const bool key_read = host::keys_left() == 1;  // one of the two keys was taken
    std::string verdict = std::string("notice ") + (notice ? "ok" : "WRONG") + ", screen " +
                          (screen ? "ok" : "WRONG") + ", key " + (key_read ? "ok" : "WRONG");
    ssize_t written = ::write(2, verdict.data(), verdict.size());
    (void)written;
  });
}

TEST(FatalMemoryExit, ResetsTheScreenWritesTheNoticeAndEndsAfterAKey) {
  host::start_headless();
  settings.screen_mode_code = 0;  // mode 3
  set_video_mode(7);
  write_text_at(10, 10, {15, 4}, "screen contents");
  host::push_char('x');
  host::push_char('y');
  EXPECT_EXIT(
      {
        check_state_on_exit();
        fatal_memory_exit();
      },
      ::testing::ExitedWithCode(0), "notice ok, screen ok, key ok");
}

}  // namespace
}  // namespace vrn
