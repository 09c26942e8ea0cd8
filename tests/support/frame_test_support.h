// Test support for the frame: a headless machine with a scratch directory
// as the current directory, and the screen as it stood at each key wait
// (boxes wait for a key, so that is when their contents can be seen).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "tests/support/scratch_package.h"
#include "vrnlib/base/settings.h"

namespace vrn::testing {

inline std::vector<std::string>& screens_at_key_waits() {
  return test_support::key_wait_capture().screens;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_machine();
    ASSERT_TRUE(scratch_.enter("/tmp/vrn_frame_XXXXXX"));
    directory_ = scratch_.path();
  }
  void TearDown() override {
    host::clear_faults();
    host::dos_close_all();
    host::set_backend(test_support::wrapped_backend());
    scratch_.leave();
  }

  // A fresh headless machine (keys, clock, recordings) with the screen
  // capture, and empty Settings; the directory stays.
  static void reset_machine() {
    host::start_headless();
    host::clear_faults();
    settings = Settings{};
    test_support::capture_screen_at_key_waits();
  }

  static void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    test_support::write_bytes(name, bytes);
  }
  static std::vector<uint8_t> read_file(const std::string& name) { return test_support::file_bytes(name); }
  // Row r of a screen text as host::screen_text gives it.
  static std::string row_of(const std::string& screen, int row) {
    return screen.substr(static_cast<size_t>(row) * 81, 80);
  }

  test_support::ScratchDirectory scratch_;
  std::string directory_;
};

}  // namespace vrn::testing
