// Test support for the file error box: a scratch directory as the current
// directory, a screen filled with a pattern of characters and colours,
// and a capture of the screen at the moment the box waits for its key
// (the box restores the screen before it returns, so that is the only
// moment its contents can be seen).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "host/virtual_pc.h"
#include "tests/support/scratch_package.h"

namespace vrn::testing {

using test_support::capture_screen_at_key_waits;
using test_support::key_wait_capture;
using test_support::KeyWaitCapture;
using test_support::video_snapshot;
using test_support::wrapped_backend;

// Every cell different from its neighbours, so a cell left unrestored or
// restored from the wrong place shows.
inline void fill_screen_with_pattern() {
  uint8_t* page = host::page_base(host::pc().active_page);
  for (int i = 0; i < host::kScreenRows * host::kScreenColumns; ++i) {
    page[2 * i] = static_cast<uint8_t>('!' + i % 90);
    page[2 * i + 1] = static_cast<uint8_t>(1 + (i * 7) % 254);
  }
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
    ASSERT_TRUE(scratch_.enter("/tmp/vrn_fileio_XXXXXX"));
    directory_ = scratch_.path();
  }
  void TearDown() override {
    host::clear_faults();
    host::dos_close_all();
    host::set_backend(wrapped_backend());
    scratch_.leave();
  }
  // The screen at the one key wait of the one box shown.
  const std::string& shown_box() {
    EXPECT_EQ(key_wait_capture().screens.size(), 1u);
    static const std::string none;
    return key_wait_capture().screens.empty() ? none : key_wait_capture().screens.back();
  }
  int boxes_shown() const { return static_cast<int>(key_wait_capture().screens.size()); }

  test_support::ScratchDirectory scratch_;
  std::string directory_;
};

}  // namespace vrn::testing
