// Every drawing operation with random arguments (negative and huge
// coordinates, inverted rectangles, long texts, any colour numbers): nothing
// may be written outside the 80x25 cells of the active page, nor outside a
// caller's buffer.  The other video pages and the unused tail of page 0 are
// filled with a pattern and checked after each call; save buffers carry
// canaries on both sides.  Under the sanitizers any stray access also stops
// the test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/headless.h"
#include "host/virtual_pc.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {
namespace {

constexpr size_t kCanary = 32;
constexpr uint8_t kCanaryByte = 0xC5;
constexpr int kPageZeroUsed = 80 * 25 * 2;

uint8_t guard_byte(size_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// The bytes that no drawing on page 0 may change: the other pages and the
// tail of page 0 past its 80x25 cells.
std::vector<uint8_t> fill_guards() {
  uint8_t* video = host::pc().video;
  for (size_t i = kPageZeroUsed; i < host::kVideoMemoryBytes; ++i) video[i] = guard_byte(i);
  return std::vector<uint8_t>(video + kPageZeroUsed, video + host::kVideoMemoryBytes);
}

// The first changed guard byte, or -1.
long first_changed_guard(const std::vector<uint8_t>& guards) {
  const uint8_t* video = host::pc().video;
  if (std::memcmp(video + kPageZeroUsed, guards.data(), guards.size()) == 0) return -1;
  for (size_t i = 0; i < guards.size(); ++i)
    if (video[kPageZeroUsed + i] != guards[i]) return static_cast<long>(kPageZeroUsed + i);
  return -1;
}

class RandomArguments {
 public:
  explicit RandomArguments(uint32_t seed) : engine_(seed) {}

  int16_t coordinate() {
    static constexpr int16_t kEdges[] = {-32768, -1000, -81, -80, -2, -1, 0,   1,   23,
                                         24,     25,    39,  40,  41, 78, 79,  80,  81,
                                         127,    128,   255, 256, 1000, 32766, 32767};
    if (pick(3) == 0) return kEdges[pick(sizeof kEdges / sizeof kEdges[0])];
    return static_cast<int16_t>(static_cast<int>(pick(90)) - 5);
  }
  int16_t any() { return static_cast<int16_t>(engine_()); }
  int16_t count() { return pick(4) == 0 ? any() : static_cast<int16_t>(static_cast<int>(pick(300)) - 100); }
  int16_t colour() { return pick(5) == 0 ? any() : static_cast<int16_t>(pick(32)); }
  ColourPair pair() { return ColourPair{colour(), colour()}; }
  int16_t style() { return static_cast<int16_t>(static_cast<int>(pick(9)) - 2); }
  uint8_t character() { return static_cast<uint8_t>(engine_()); }

  std::string text() {
    const size_t length = pick(10) == 0 ? 2000 + pick(4000) : pick(120);
    std::string s(length, ' ');
    for (char& c : s) c = static_cast<char>(1 + pick(255));
    if (pick(8) == 0 && !s.empty()) s[0] = '&';
    return s;
  }
  uint32_t pick(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(engine_() % n); }

 private:
  std::mt19937 engine_;
};

// A buffer for a rectangle of the given size with canaries before and after.
struct GuardedBuffer {
  std::vector<uint8_t> bytes;
  explicit GuardedBuffer(size_t size) : bytes(size + 2 * kCanary, kCanaryByte) {}
  uint8_t* data() { return bytes.data() + kCanary; }
  bool canaries_intact() const {
    for (size_t i = 0; i < kCanary; ++i)
      if (bytes[i] != kCanaryByte || bytes[bytes.size() - 1 - i] != kCanaryByte) return false;
    return true;
  }
};

// Saves and restores a random rectangle through a buffer of exactly its
// size; the largest rectangles are left out (their buffer would be huge).
void save_and_restore(RandomArguments& r) {
  const int16_t top = r.coordinate(), left = r.coordinate();
  const int16_t bottom = r.pick(2) ? r.coordinate() : static_cast<int16_t>(top + r.pick(6));
  const int16_t right = r.pick(2) ? r.coordinate() : static_cast<int16_t>(left + r.pick(90));
  const int64_t rows = static_cast<int64_t>(bottom) - top + 1;
  const int64_t columns = static_cast<int64_t>(right) - left + 1;
  const int64_t size = rows > 0 && columns > 0 ? 2 * rows * columns : 0;
  if (size > (1 << 20)) return;
  GuardedBuffer buffer(static_cast<size_t>(size));
  save_screen_area(top, left, bottom, right, buffer.data());
  ASSERT_TRUE(buffer.canaries_intact()) << "save " << top << "," << left << " " << bottom << "," << right;
  // New contents, so that a restore that strays shows in the guards.
  for (int64_t i = 0; i < size; ++i) buffer.data()[i] = r.character();
  restore_screen_area(top, left, bottom, right, buffer.data());
  ASSERT_TRUE(buffer.canaries_intact());
}

void run_random_operation(RandomArguments& r, int operation) {
  switch (operation) {
    case 0: write_cells(r.count(), r.character(), r.pair()); break;
    case 1: write_chars(r.count(), r.character()); break;
    case 2: write_text(r.text().c_str(), r.pair()); break;
    case 3: write_text_at(r.coordinate(), r.coordinate(), r.pair(), r.text().c_str()); break;
    case 4: write_cell(r.character(), r.pair()); break;
    case 5: write_cell_advance(r.character(), r.pair()); break;
    case 6: set_cursor(r.coordinate(), r.coordinate()); break;
    case 7: advance_cursor(); cursor_left(); break;
    case 8: {
      uint8_t ch;
      int16_t fg, bg;
      read_cell(&ch, &fg, &bg);
      break;
    }
    case 9: save_and_restore(r); break;
    case 10: {
      const std::string title = r.text();
      draw_box(r.coordinate(), r.coordinate(), r.coordinate(), r.coordinate(), r.style(),
               r.colour(), r.colour(), r.colour(), title.c_str());
      break;
    }
    case 11: draw_divider(r.coordinate(), r.coordinate(), r.count(), r.colour(), r.colour()); break;
    case 12: {
      const std::string title = r.text();
      open_window(r.coordinate(), r.coordinate(), r.coordinate(), r.coordinate(), r.style(),
                  r.colour(), r.colour(), r.colour(), title.c_str());
      break;
    }
    case 13:
      scroll_window(r.count(), r.colour(), r.colour(), r.coordinate(), r.coordinate(),
                    r.coordinate(), r.coordinate(), static_cast<int16_t>(r.pick(3)));
      break;
    case 14: blank_cells(r.coordinate(), r.coordinate(), r.count()); break;
    case 15: centre_text(r.text().c_str(), r.colour(), r.colour()); break;
    case 16: clear_screen_coloured(r.pair()); break;
    case 17: write_teletype(r.character(), r.colour()); break;
    case 18: show_message_line(r.text().c_str(), r.pair()); break;
    case 19: {
      SavedArea area = save_area(r.coordinate(), r.coordinate(), r.coordinate(), r.coordinate());
      restore_area(&area);
      break;
    }
    default: break;
  }
}

constexpr int kOperations = 20;

TEST(DrawingWithRandomArguments, StaysInsideVideoMemoryAndBuffers) {
  host::start_headless();
  for (int16_t mode : {3, 1, 7}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    set_video_mode(mode);
    const std::vector<uint8_t> guards = fill_guards();
    RandomArguments r(0x5EED0000u + static_cast<uint32_t>(mode));
    for (int i = 0; i < 20000; ++i) {
      const int operation = static_cast<int>(r.pick(kOperations));
      run_random_operation(r, operation);
      if (HasFatalFailure()) return;
      const long changed = first_changed_guard(guards);
      ASSERT_EQ(changed, -1) << "operation " << operation << " at step " << i;
      int16_t row, column;
      get_cursor(&row, &column);
      ASSERT_EQ(host::pc().active_page, 0);
    }
  }
}

}  // namespace
}  // namespace vrn
