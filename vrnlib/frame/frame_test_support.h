// Test support for the frame: a headless machine with a scratch directory
// as the current directory, and the screen as it stood at each key wait
// (boxes wait for a key, so that is when their contents can be seen).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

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
#include "vrnlib/frame/settings.h"

namespace vrn::testing {

inline std::vector<std::string>& screens_at_key_waits() {
  static std::vector<std::string> screens;
  return screens;
}

inline host::Backend& plain_headless_backend() {
  static host::Backend b;
  return b;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_machine();
    char pattern[] = "/tmp/vrn_frame_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
    previous_ = ::get_current_dir_name();
    ASSERT_EQ(::chdir(directory_.c_str()), 0);
  }
  void TearDown() override {
    host::clear_faults();
    host::dos_close_all();
    host::set_backend(plain_headless_backend());
    (void)::chdir(previous_);
    std::free(previous_);
    (void)std::system(("rm -rf " + directory_).c_str());
  }

  // A fresh headless machine (keys, clock, recordings) with the screen
  // capture, and empty Settings; the directory stays.
  static void reset_machine() {
    host::start_headless();
    host::clear_faults();
    settings = Settings{};
    screens_at_key_waits().clear();
    plain_headless_backend() = host::backend();
    host::Backend b = host::backend();
    b.fetch_key = [](bool wait) -> std::optional<uint16_t> {
      if (wait) screens_at_key_waits().push_back(host::screen_text());
      return plain_headless_backend().fetch_key(wait);
    };
    host::set_backend(b);
  }

  static void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<uint8_t> read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Row r of a screen text as host::screen_text gives it.
  static std::string row_of(const std::string& screen, int row) {
    return screen.substr(static_cast<size_t>(row) * 81, 80);
  }

  std::string directory_;
  char* previous_ = nullptr;
};

}  // namespace vrn::testing
