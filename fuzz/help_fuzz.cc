// Fuzz target: the help viewer on arbitrary message files.
//
// Input: byte 0-1 a message number, byte 2-3 a key script (two bits a key:
// PgDn, PgUp, another key, PgDn), the rest the message file.  The file is
// opened with show_help(0) and three messages are shown.  The target stops
// the run when the viewer changes a cell outside the message's window and
// the message line while it shows a message, leaves the screen changed
// after it, or keeps a file handle open; hangs end in the headless back
// end's exhausted-key limit, and the sanitizers catch every bad access.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/headless.h"
#include "host/virtual_pc.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/help/help.h"
#include "vrnlib/help/message_reader.h"
#include "vrnlib/screen/video.h"

namespace {

constexpr const char* kName = "FUZZ.MSG";
constexpr int kScreenBytes = host::kScreenRows * host::kScreenColumns * 2;

uint8_t expected[kScreenBytes];
vrn::MessageEntry shown_entry;
bool entry_known = false;

void stop(const char* why) {
  std::fprintf(stderr, "help_fuzz: %s\n", why);
  std::abort();
}

// While a message is up, only its window and row 24 may differ from the
// screen as it was.
void check_screen_while_shown() {
  if (!entry_known) return;
  const uint8_t* video = host::pc().video;
  for (int r = 0; r < host::kScreenRows; ++r) {
    for (int c = 0; c < host::kScreenColumns; ++c) {
      const bool in_window = r >= shown_entry.top && r <= shown_entry.bottom &&
                             c >= shown_entry.left && c <= shown_entry.right;
      if (in_window || r == 24) continue;
      const int at = (r * host::kScreenColumns + c) * 2;
      if (video[at] != expected[at] || video[at + 1] != expected[at + 1])
        stop("a cell outside the window and the message line changed");
    }
  }
}

host::Backend checking;
void (*inner_flush)();
void flush_and_check() {
  check_screen_while_shown();
  inner_flush();
}

// The message file lives in a scratch directory that is the current
// directory only while one input runs (the replay names inputs relative
// to the directory it was started in).
std::string scratch_directory() {
  char pattern[] = "/tmp/vrn-help-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) stop("no scratch directory");
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string scratch = scratch_directory();
  if (size < 4) return 0;
  char home[4096];
  if (::getcwd(home, sizeof home) == nullptr || ::chdir(scratch.c_str()) != 0)
    stop("cannot enter the scratch directory");
  host::start_headless();
  checking = host::backend();
  inner_flush = checking.flush;
  checking.flush = flush_and_check;
  host::set_backend(checking);
  vrn::settings.dialog_text_colours = {14, 1};
  vrn::settings.notice_colours = {15, 4};
  vrn::settings.dialog_frame_colours = {11, 3};

  const int16_t number = static_cast<int16_t>(1 + (data[0] | (data[1] << 8)) % 200);
  const uint16_t script = static_cast<uint16_t>(data[2] | (data[3] << 8));
  int16_t h = host::dos_create(kName).handle();
  if (h < 0) stop("cannot create the file");
  if (size > 4) host::dos_write(h, data + 4, static_cast<uint32_t>(size - 4));
  host::dos_close(h);

  // A patterned screen, so that a missed restore shows.
  uint8_t* video = host::pc().video;
  for (int i = 0; i < kScreenBytes; ++i) video[i] = static_cast<uint8_t>(i * 7 + (i >> 3));
  std::memcpy(expected, video, kScreenBytes);

  const int handles = host::dos_open_handle_count();
  vrn::set_help_file_name(kName);
  const int16_t opened = vrn::show_help(0);
  const int16_t probe = host::dos_open(kName, host::OpenMode::read).handle();

  const int16_t numbers[] = {number, 1, 64};
  for (int16_t n : numbers) {
    for (int k = 0; k < 8; ++k) {
      switch ((script >> (2 * k)) & 3) {
        case 0: case 3: host::push_extended(vrn::keys::page_down); break;
        case 1: host::push_extended(vrn::keys::page_up); break;
        default: host::push_char('x'); break;
      }
    }
    entry_known = probe >= 0 && vrn::find_message_entry(probe, n, &shown_entry) == 0;
    vrn::show_help(n);
    entry_known = false;
    if (std::memcmp(video, expected, kScreenBytes) != 0) stop("the screen was not restored");
  }
  if (probe >= 0) host::dos_close(probe);
  vrn::show_help(-1);
  if (opened == 0 && host::dos_open_handle_count() != handles) stop("a file handle was left open");
  host::dos_close_all();
  if (::chdir(home) != 0) stop("cannot go back");
  return 0;
}
