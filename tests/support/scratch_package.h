// Test support shared by the library and program tests: a scratch
// directory (optionally the current directory while it lives) that is
// removed with everything in it, raw file bytes, the colour roles the
// screen tests expect, key scripts typed one key per wait, and the screen
// as it stood at each key wait.  Header only; nothing here is linked into
// the programs.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/backend.h"
#include "host/headless.h"
#include "host/virtual_pc.h"
#include "tests/support/form_test_kit.h"
#include "vrnlib/base/settings.h"

namespace vrn::test_support {

// --- files ---

using Bytes = std::vector<uint8_t>;

inline Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh directory made from a mkdtemp pattern ("/tmp/nameXXXXXX").  When
// entered it is the current directory until leave() or the end of the
// object, after which the previous one is current again.  Leaving removes
// the directory and all in it, read-only entries included (tests make
// files and folders read-only to provoke write errors).
class ScratchDirectory {
 public:
  ScratchDirectory() = default;
  ~ScratchDirectory() { leave(); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Makes the directory; false when it could not be made.
  bool make(const char* pattern) {
    leave();
    std::string name(pattern);
    if (::mkdtemp(name.data()) == nullptr) return false;
    path_ = name;
    return true;
  }
  // Makes the directory and makes it the current directory.
  bool enter(const char* pattern) {
    if (!make(pattern)) return false;
    char* previous = ::get_current_dir_name();
    if (previous == nullptr) return false;
    previous_ = previous;
    std::free(previous);
    entered_ = true;
    return ::chdir(path_.c_str()) == 0;
  }
  // Back to the previous current directory; the directory goes.
  void leave() {
    if (entered_) (void)::chdir(previous_.c_str());
    entered_ = false;
    if (path_.empty()) return;
    std::error_code ignored;
    namespace fs = std::filesystem;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write |
                                      (it->is_directory(ignored) ? fs::perms::owner_exec
                                                                 : fs::perms::none),
                      fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
    path_.clear();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
  bool entered_ = false;
};

// --- colours ---

// Screen, field, input and window colours: attribute bytes 0x07, 0x1F,
// 0x70 and window 0x1E with a white frame title.
inline void set_screen_colour_roles() {
  settings.screen_colours = {7, 0};
  settings.field_colours = {15, 1};
  settings.input_colours = {0, 7};
  settings.window_colours = {14, 1, 15};
}
// Notice and dialog frame colours: 0x4E and 0x4F.
inline void set_box_colour_roles() {
  settings.notice_colours = {14, 4};
  settings.dialog_frame_colours = {15, 4};
}

// --- keys ---

// Queues a key script (typed text and <Name> keys of the form test kit;
// an unknown name is typed as text), each key behind its own pause so it
// arrives only when the program waits for it, as a user types (the field
// editor discards keys typed ahead).
inline void type_keys(std::string_view script) {
  size_t i = 0;
  while (i < script.size()) {
    host::push_pause();
    if (script[i] == '<') {
      const size_t close = script.find('>', i);
      if (close != std::string_view::npos) {
        const std::string_view name = script.substr(i + 1, close - i - 1);
        bool found = false;
        for (const form_test::NamedKey& k : form_test::kNamedKeys) {
          if (name != k.name) continue;
          if (k.extended) host::push_extended(static_cast<uint8_t>(k.code));
          else host::push_char(static_cast<uint8_t>(k.code));
          found = true;
        }
        if (found) {
          i = close + 1;
          continue;
        }
      }
    }
    host::push_char(static_cast<uint8_t>(script[i]));
    ++i;
  }
}

// --- the screen at key waits ---

// The screen as the user saw it at one key wait, with the cursor.
struct WaitView {
  std::string screen;  // host::screen_text(): 25 rows of 80 and a newline
  int row = 0;
  int column = 0;
  std::string row_text(int r) const { return screen.substr(static_cast<size_t>(r) * 81, 80); }
};

// Records every key wait (through the headless key wait hook) until the
// object goes.
class WaitRecorder {
 public:
  WaitRecorder() {
    host::set_key_wait_hook([this] {
      const host::VirtualPc& pc = host::pc();
      views_.push_back(WaitView{host::screen_text(), pc.cursor[pc.active_page].row,
                                pc.cursor[pc.active_page].column});
    });
  }
  ~WaitRecorder() { host::set_key_wait_hook(nullptr); }
  WaitRecorder(const WaitRecorder&) = delete;
  WaitRecorder& operator=(const WaitRecorder&) = delete;
  const std::vector<WaitView>& views() const { return views_; }

 private:
  std::vector<WaitView> views_;
};

// Video memory of the text page, character and attribute bytes.
inline std::vector<uint8_t> video_snapshot() {
  const uint8_t* page = host::page_base(host::pc().active_page);
  return std::vector<uint8_t>(page, page + host::kScreenRows * host::kScreenColumns * 2);
}

// What the screen showed each time a key was waited for, recorded by the
// back end wrapper below (it sees waits even when a test sets its own key
// wait hook).
struct KeyWaitCapture {
  std::vector<std::string> screens;         // host::screen_text()
  std::vector<std::vector<uint8_t>> cells;  // video_snapshot()
};

inline KeyWaitCapture& key_wait_capture() {
  static KeyWaitCapture capture;
  return capture;
}
// The back end that was current when the capture was installed; set it
// again to stop capturing.
inline host::Backend& wrapped_backend() {
  static host::Backend b;
  return b;
}

// Empties the capture and wraps the current (headless) back end so each
// blocking key fetch first records the screen.
inline void capture_screen_at_key_waits() {
  key_wait_capture() = {};
  wrapped_backend() = host::backend();
  host::Backend b = host::backend();
  b.fetch_key = [](bool wait) -> std::optional<host::KeyStroke> {
    if (wait) {
      key_wait_capture().screens.push_back(host::screen_text());
      key_wait_capture().cells.push_back(video_snapshot());
    }
    return wrapped_backend().fetch_key(wait);
  };
  host::set_backend(b);
}

}  // namespace vrn::test_support
