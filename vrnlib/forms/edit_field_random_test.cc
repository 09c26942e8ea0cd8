// Random key streams into random field definitions: the editor never
// writes beyond `length` bytes of a buffer (the sanitizers and the heap
// check watch), never draws outside the field's cells (the message line
// aside), and always hands back a key.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "host/headless.h"
#include "tests/support/form_test_kit.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"

namespace vrn {
namespace {

constexpr char kTypes[] = "ABCDEIMNPRTUZ";
constexpr uint8_t kPatternChar = 0xB1;
constexpr uint8_t kPatternAttr = 0x5A;

// Both ends of the length range can come up, so empty texts are among the results.
std::string random_text(std::mt19937& rng, int max_length, const char* alphabet) {
  std::uniform_int_distribution<int> length(0, max_length);
  const int n = length(rng);
  const size_t k = std::strlen(alphabet);
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(alphabet[rng() % k]);
  return s;
}

void push_random_keys(std::mt19937& rng) {
  host::push_pause();
  const int count = static_cast<int>(rng() % 60);
  for (int i = 0; i < count; ++i) {
    switch (rng() % 4) {
      case 0: {
        const auto& k = form_test::kNamedKeys[rng() % std::size(form_test::kNamedKeys)];
        // The break leaves the switch, not the loop, so this round pushes no key. An Esc here
        // would end the edit before the later keys were tried.
        if (k.code == 27) break;  // Esc comes at the end
        if (k.extended) {
          host::push_extended(static_cast<uint8_t>(k.code));
        } else {
          host::push_char(static_cast<uint8_t>(k.code));
        }
        break;
      }
      case 1:
        host::push_key_word(static_cast<uint16_t>(rng()));  // anything the BIOS might give
        break;
      default:
        // The text has 22 characters, so the remainder never picks its terminator. Two of the four
        // cases land here, which makes about half of the keys printable ones.
        host::push_char(static_cast<uint8_t>("0123456789-./@#$ aZyN,"[rng() % 22]));
        break;
    }
  }
  // Esc leaves even an empty required field or a date that is not whole, so an edit that nothing
  // else has ended still comes to an end.
  host::push_char(27);
}

bool inside_field(const FieldDef& f, int row, int column) {
  // The last byte of `length` is for the terminator: length 4 at column 10 covers columns 10 to
  // 12, and lengths 0 and 1 cover no cell.
  return row == f.row && column >= f.column && column < f.column + f.length - 1;
}

// The cells outside the field and the message line still hold the pattern.
void expect_screen_untouched(const FieldDef& f, const char* when) {
  // Row 24 is the message line, which the editor may write, so the check stops at row 23.
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < 80; ++column) {
      if (inside_field(f, row, column)) continue;
      if (host::cell_char(row, column) != kPatternChar ||
          host::cell_attr(row, column) != kPatternAttr) {
        ADD_FAILURE() << when << ": cell (" << row << ", " << column << ") changed; field at ("
                      << f.row << ", " << f.column << ") length " << f.length;
        return;
      }
    }
  }
}

TEST(EditFieldRandom, StaysInsideBuffersAndCells) {
  // The fixed seed makes a failing run come back under the same run number in the same build.
  std::mt19937 rng(20240611);
  // "XYZ?" has neither M nor D, so date fields must fall back to the default order.
  const char* orders[] = {"MDY/", "DMY.", "YMD/", "XYZ?", ""};
  for (int run = 0; run < 3000; ++run) {
    form_test::start_form_test(orders[rng() % std::size(orders)]);
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        // A cell is two bytes, character then attribute: row 2, column 5 starts at byte (5 + 160)
        // * 2 = 330.
        uint8_t* cell = host::page_base(0) + (column + row * 80) * 2;
        cell[0] = kPatternChar;
        cell[1] = kPatternAttr;
      }
    }

    const uint16_t length = static_cast<uint16_t>(rng() % 24);
    const std::string mask = random_text(rng, 12, "9X-/.() A:");
    const std::string position_types = random_text(rng, 12, "ABCDEIMNRTU-/");
    const std::string allowed = random_text(rng, 6, "YNyn4FID");
    const std::string maximum = random_text(rng, 30, "0123456789.-");
    const std::string minimum = random_text(rng, 30, "0123456789.-");
    const std::string initial = random_text(rng, 30, "0123456789abc -/.@#");

    FieldDef f;
    f.row = static_cast<int16_t>(rng() % 24);
    // The column ignores the length, so a field may reach past column 79. Text that ran on into
    // the next row would then break the pattern there.
    f.column = static_cast<int16_t>(rng() % 80);
    f.length = length;
    f.required = static_cast<int16_t>(rng() % 2);
    f.type_letter = static_cast<uint8_t>(kTypes[rng() % (std::size(kTypes) - 1)]);
    f.mask_text = mask.c_str();
    f.position_types = position_types.c_str();
    f.allowed_codes = allowed.c_str();
    f.maximum = maximum.c_str();
    f.minimum = minimum.c_str();
    f.prompt = "Random field";
    // Buffers of exactly `length` bytes, so that the address sanitizer sees
    // any write beyond them.
    std::unique_ptr<char[]> value(new char[length > 0 ? length : 1]());
    std::unique_ptr<char[]> initial_value(new char[length > 0 ? length : 1]());
    // At most `length` - 1 bytes are copied into the zero-filled buffer, so its last byte stays
    // the terminator however long the random text is.
    if (length > 0) std::strncpy(initial_value.get(), initial.c_str(), length - 1);
    f.value_text = value.get();
    f.initial_value = initial_value.get();

    host::set_key_wait_hook([&] { expect_screen_untouched(f, "while editing"); });
    push_random_keys(rng);
    uint16_t key = 0;
    const int16_t extended = edit_field(&f, &key);
    // The hook refers to this run's `f`, so it has to go before `f` does.
    host::set_key_wait_hook(nullptr);

    SCOPED_TRACE("run " + std::to_string(run));
    EXPECT_TRUE(extended == 0 || extended == 1);
    // This compares pointers, not texts: a date edit puts its own picture in place of an empty
    // mask and must put the caller's pointer back.
    EXPECT_EQ(f.mask_text, mask.c_str());
    // strnlen returns its limit when it finds no terminator, so a result below the limit proves
    // that the text ends inside the buffer.
    EXPECT_LT(strnlen(value.get(), length > 0 ? length : 1), static_cast<size_t>(length > 0 ? length : 1));
    expect_screen_untouched(f, "after the edit");
    check_heap();
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace vrn
