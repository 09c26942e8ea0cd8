// Test support for the file error box: a scratch directory as the current
// directory, a screen filled with a pattern of characters and colours,
// and a capture of the screen at the moment the box waits for its key
// (the box restores the screen before it returns, so that is the only
// moment its contents can be seen).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "host/virtual_pc.h"

namespace vrn::testing {

// Video memory of the text page, character and attribute bytes.
inline std::vector<uint8_t> video_snapshot() {
  const uint8_t* page = host::page_base(host::pc().active_page);
  return std::vector<uint8_t>(page, page + host::kScreenRows * host::kScreenColumns * 2);
}

// Every cell different from its neighbours, so a cell left unrestored or
// restored from the wrong place shows.
inline void fill_screen_with_pattern() {
  uint8_t* page = host::page_base(host::pc().active_page);
  for (int i = 0; i < host::kScreenRows * host::kScreenColumns; ++i) {
    page[2 * i] = static_cast<uint8_t>('!' + i % 90);
    page[2 * i + 1] = static_cast<uint8_t>(1 + (i * 7) % 254);
  }
}

// What the screen showed each time a key was waited for.
struct KeyWaitCapture {
  std::vector<std::string> screens;        // host::screen_text()
  std::vector<std::vector<uint8_t>> cells;  // video_snapshot()
};

inline KeyWaitCapture& key_wait_capture() {
  static KeyWaitCapture capture;
  return capture;
}
inline host::Backend& wrapped_backend() {
  static host::Backend b;
  return b;
}

// Wraps the current (headless) back end so each blocking key fetch first
// records the screen.
inline void capture_screen_at_key_waits() {
  key_wait_capture() = {};
  wrapped_backend() = host::backend();
  host::Backend b = host::backend();
  b.fetch_key = [](bool wait) -> std::optional<uint16_t> {
    if (wait) {
      key_wait_capture().screens.push_back(host::screen_text());
      key_wait_capture().cells.push_back(video_snapshot());
    }
    return wrapped_backend().fetch_key(wait);
  };
  host::set_backend(b);
}

// Row r (0-24) of a captured screen text.
inline std::string captured_row(const std::string& screen, int row) {
  return screen.substr(static_cast<size_t>(row) * (host::kScreenColumns + 1), host::kScreenColumns);
}

// Headless machine, screen capture, and a fresh scratch directory as the
// current directory.
class FileBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::start_headless();
    capture_screen_at_key_waits();
    char pattern[] = "/tmp/vrn_fileio_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
    previous_ = ::get_current_dir_name();
    ASSERT_EQ(::chdir(directory_.c_str()), 0);
  }
  void TearDown() override {
    host::clear_faults();
    host::dos_close_all();
    host::set_backend(wrapped_backend());
    (void)::chdir(previous_);
    std::free(previous_);
    std::string command = "chmod -R u+w " + directory_ + " && rm -rf " + directory_;
    (void)std::system(command.c_str());
  }
  // The screen at the one key wait of the one box shown.
  const std::string& shown_box() {
    EXPECT_EQ(key_wait_capture().screens.size(), 1u);
    static const std::string none;
    return key_wait_capture().screens.empty() ? none : key_wait_capture().screens.back();
  }
  int boxes_shown() const { return static_cast<int>(key_wait_capture().screens.size()); }

  std::string directory_;
  char* previous_ = nullptr;
};

}  // namespace vrn::testing
