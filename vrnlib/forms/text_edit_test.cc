// The text routines: their effects, counts and refusal codes.
#include "vrnlib/forms/text_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace vrn {
namespace {

// Checks the text routines by return value and by resulting text. The first test runs a table of
// editing calls, each on a newly zeroed buffer, so no case depends on another. The second calls
// the copying and lookup routines directly and reuses one output buffer, so there the order of the
// calls matters.
struct TextCase {
  const char* name;
  const char* before;
  // Holds the whole call with its arguments; only the buffer comes from the loop. The size given
  // in a row may be smaller than the real 16 bytes, which provokes a refusal without endangering
  // memory.
  std::function<int16_t(char*)> run;
  int16_t result;
  // In the rows that expect a negative code this equals `before`, which proves that a refused call
  // wrote nothing.
  const char* after;
};

TEST(TextEdit, EffectsAndRefusals) {
  // The tight sizes sit right on the limit: inserting 1 into "ABCD" with size 5 needs 6 bytes, and
  // appending 2 to "AB" with size 4 needs 5. Overwriting at 2 with size 4 may fill position 2
  // only, as 3 is kept for the terminator.
  const TextCase cases[] = {
      {"insert in middle", "ABCD", [](char* t) { return insert_repeated(2, 2, '-', t, 16); }, 2, "AB--CD"},
      {"insert at end", "AB", [](char* t) { return insert_repeated(2, 1, 'x', t, 16); }, 1, "ABx"},
      {"insert index < 0", "AB", [](char* t) { return insert_repeated(-1, 1, 'x', t, 16); }, -2, "AB"},
      {"insert count < 0", "AB", [](char* t) { return insert_repeated(0, -1, 'x', t, 16); }, -1, "AB"},
      {"insert beyond end", "AB", [](char* t) { return insert_repeated(3, 1, 'x', t, 16); }, -3, "AB"},
      {"insert not fitting", "ABCD", [](char* t) { return insert_repeated(0, 1, 'x', t, 5); }, -4, "ABCD"},
      {"append", "AB", [](char* t) { return append_repeated(3, '.', t, 16); }, 3, "AB..."},
      {"append count < 0", "AB", [](char* t) { return append_repeated(-1, '.', t, 16); }, -1, "AB"},
      {"append not fitting", "AB", [](char* t) { return append_repeated(2, '.', t, 4); }, -2, "AB"},
      {"cut end", "ABCD", [](char* t) { return cut_end(3, t); }, 3, "A"},
      {"cut all and more", "ABCD", [](char* t) { return cut_end(9, t); }, 4, ""},
      {"cut count < 0", "ABCD", [](char* t) { return cut_end(-1, t); }, -1, "ABCD"},
      {"blank end", "ABCD", [](char* t) { return blank_end(2, t); }, 2, "AB  "},
      {"blank more than all", "AB", [](char* t) { return blank_end(5, t); }, 2, "  "},
      {"blank count < 0", "AB", [](char* t) { return blank_end(-1, t); }, -2, "AB"},
      {"delete middle", "ABCDE", [](char* t) { return delete_at(1, 2, t); }, 2, "ADE"},
      {"delete past end", "ABCDE", [](char* t) { return delete_at(3, 9, t); }, 2, "ABC"},
      {"delete index < 0", "AB", [](char* t) { return delete_at(-1, 1, t); }, -2, "AB"},
      {"delete count < 0", "AB", [](char* t) { return delete_at(0, -1, t); }, -1, "AB"},
      {"delete beyond end", "AB", [](char* t) { return delete_at(3, 1, t); }, -3, "AB"},
      {"overwrite inside", "ABCDE", [](char* t) { return overwrite_at("xy", t, 1, 5, 16); }, 2, "AxyDE"},
      {"overwrite past end", "AB", [](char* t) { return overwrite_at("xyz", t, 1, 3, 16); }, 3, "Axyz"},
      {"overwrite count limits", "AB", [](char* t) { return overwrite_at("xyz", t, 2, 1, 16); }, 1, "ABx"},
      {"overwrite stops before size", "AB", [](char* t) { return overwrite_at("xyz", t, 2, 3, 4); }, 1, "ABx"},
      {"overwrite index < 0", "AB", [](char* t) { return overwrite_at("x", t, -1, 1, 16); }, -1, "AB"},
      {"overwrite size <= 0", "AB", [](char* t) { return overwrite_at("x", t, 0, 1, 0); }, -2, "AB"},
      {"overwrite beyond text", "AB", [](char* t) { return overwrite_at("x", t, 3, 1, 16); }, -3, "AB"},
      {"overwrite count < 0", "AB", [](char* t) { return overwrite_at("x", t, 0, -1, 16); }, -4, "AB"},
      {"fill", "ABCD", [](char* t) { return fill_at('*', t, 1, 5, 16); }, 5, "A*****"},
      {"fill count too big", "AB", [](char* t) { return fill_at('*', t, 0, 5000, 16); }, -4, "AB"},
      {"fill count < 0", "AB", [](char* t) { return fill_at('*', t, 0, -1, 16); }, -4, "AB"},
  };
  for (const TextCase& c : cases) {
    char text[16] = {};
    // Needs a `before` of at most 15 characters.
    std::strcpy(text, c.before);
    // The call has to run before the text is compared. EXPECT rather than ASSERT lets the
    // remaining rows run after a failure, and the name tells which row it was.
    EXPECT_EQ(c.run(text), c.result) << c.name;
    EXPECT_STREQ(text, c.after) << c.name;
  }
}

TEST(TextEdit, CopiesAndLookups) {
  char out[8];
  EXPECT_EQ(copy_prefix("ABCDEF", out, 3, 8), 3);
  EXPECT_STREQ(out, "ABC");
  // The buffer still holds "ABC", so a missing terminator would show up as a leftover "C".
  EXPECT_EQ(copy_prefix("AB", out, 5, 8), 2);
  EXPECT_STREQ(out, "AB");
  EXPECT_EQ(copy_prefix("AB", out, -1, 8), -1);
  EXPECT_EQ(copy_prefix("AB", out, 1, 0), -2);
  // Eight characters and the terminator would need nine bytes.
  EXPECT_EQ(copy_prefix("ABCDEFGHIJ", out, 8, 8), -3);

  EXPECT_EQ(copy_middle("ABCDEF", out, 2, 3, 8), 3);
  EXPECT_STREQ(out, "CDE");
  EXPECT_EQ(copy_middle("ABC", out, 2, 5, 8), 1);
  EXPECT_STREQ(out, "C");
  // A start equal to the length is accepted and yields an empty text; start 4, one further, is
  // refused below with -3.
  EXPECT_EQ(copy_middle("ABC", out, 3, 1, 8), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(copy_middle("ABC", out, -1, 1, 8), -1);
  EXPECT_EQ(copy_middle("ABC", out, 0, 1, 0), -2);
  EXPECT_EQ(copy_middle("ABC", out, 4, 1, 8), -3);
  EXPECT_EQ(copy_middle("ABC", out, 0, -1, 8), -4);
  EXPECT_EQ(copy_middle("ABC", out, 0, 8, 8), -5);

  EXPECT_EQ(is_empty(""), 1);
  EXPECT_EQ(is_empty(nullptr), 1);
  // A blank counts as a character.
  EXPECT_EQ(is_empty(" "), 0);
  EXPECT_EQ(find_char('I', "FID4"), 1);
  EXPECT_EQ(find_char('x', "FID4"), -1);
}

}  // namespace
}  // namespace vrn
