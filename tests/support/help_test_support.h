// Test support for the help tests: a scratch directory as the current
// directory, message files built page by page, and the screen captured
// each time the viewer waits for a key.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/headless.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/settings.h"

namespace vrn::help_test {

// Runs the test in a fresh scratch directory and back.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/vrn-help-XXXXXX";
    path_ = ::mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

// Pages of a message file in memory, written out in one go.
struct PageImage {
  std::vector<std::vector<uint8_t>> pages;  // pages[0] is page 1
  uint8_t* page(uint16_t number) {
    if (pages.size() < number) pages.resize(number, std::vector<uint8_t>(kPageSize, 0));
    return pages[number - 1].data();
  }
  void write(const char* name) const {
    int16_t h = host::dos_create(name).handle();
    for (size_t i = 0; i < pages.size(); ++i)
      write_page(h, static_cast<uint16_t>(i + 1), pages[i].data());
    host::dos_close(h);
  }
};

// Screens as they stood each time a key was waited for.
inline std::vector<std::string>& captured_screens() {
  static std::vector<std::string> screens;
  return screens;
}
inline void capture_on_flush() {
  static host::Backend wrapped;
  static void (*inner_flush)();
  constexpr void (*capture)() = [] {
    captured_screens().push_back(host::screen_text());
    inner_flush();
  };
  captured_screens().clear();
  if (host::backend().flush == capture) return;  // already capturing
  wrapped = host::backend();
  inner_flush = wrapped.flush;
  wrapped.flush = capture;
  host::set_backend(wrapped);
}

// Distinct colours for every role the viewer uses.
inline void set_viewer_colours() {
  settings.dialog_text_colours = {14, 1};
  settings.notice_colours = {15, 4};
  settings.dialog_frame_colours = {11, 3};
}

// Row r of a captured screen.
inline std::string row_of(const std::string& screen, int r) {
  return screen.substr(static_cast<size_t>(r) * 81, 80);
}

}  // namespace vrn::help_test
