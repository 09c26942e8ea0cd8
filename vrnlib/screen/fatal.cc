// The fatal memory error and the Esc poll.
//
// fatal_memory_exit puts the display back into the module's text mode,
// clears it, writes the eleven-line notice to standard output and ends the
// module with exit code 0 once a key is pressed.  It takes no memory of
// its own, so it works with an exhausted heap.
#include "vrnlib/screen/fatal.h"

#include <cstring>

#include "host/program.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/screen/video.h"

namespace vrn {

namespace {

// Each line: a line break, four spaces and the text, padded with spaces to
// 68 characters.
constexpr const char* kFatalMemoryLines[11] = {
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
constexpr size_t kFatalLineWidth = 68;

}  // namespace

void fatal_memory_exit() {
  set_video_mode_and_palette(settings.screen_mode_code, 0, 0);
  clear_screen();
  for (const char* text : kFatalMemoryLines) {
    char line[1 + kFatalLineWidth + 1];
    line[0] = '\n';
    std::memset(line + 1, ' ', kFatalLineWidth);
    const size_t length = std::strlen(text);
    std::memcpy(line + 1 + 4, text, length < kFatalLineWidth - 4 ? length : kFatalLineWidth - 4);
    host::write_stdout(std::string_view(line, 1 + kFatalLineWidth));
  }
  uint16_t code = 0;
  read_key(&code);
  host::exit_program(0);
}

bool escape_pressed() {
  uint16_t code = 0;
  const int16_t extended = read_key_if_waiting(&code);
  return extended == 0 && code == 27;
}

}  // namespace vrn
