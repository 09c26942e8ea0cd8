// Moves between fields: which move an ending key names, and where each
// move leads over a small form's links.
#include "vrnlib/forms/field_moves.h"

#include <gtest/gtest.h>

namespace vrn {
namespace {

TEST(FieldMoves, EndingKeysNameMoves) {
  const struct {
    int16_t extended;
    uint16_t key;
    FieldMove move;
  } cases[] = {
      {1, keys::up, FieldMove::up},
      {1, keys::right, FieldMove::right},
      {1, keys::down, FieldMove::down},
      {1, keys::left, FieldMove::left},
      {1, keys::page_up, FieldMove::none},
      {1, keys::page_down, FieldMove::none},
      {1, keys::ctrl_end, FieldMove::none},
      {1, keys::f3, FieldMove::none},
      // Ordinary codes that equal an arrow's scan code are typed characters.
      {0, keys::up, FieldMove::next},  // 'H'
      {0, keys::enter, FieldMove::next},
      {0, keys::ctrl_enter, FieldMove::next},
      {0, keys::ctrl_p, FieldMove::next},
      {0, keys::ctrl_backspace, FieldMove::next},
      {0, keys::esc, FieldMove::esc},
      // An extended Esc code is no Esc.
      {1, keys::esc, FieldMove::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(field_move_of(c.extended, c.key), c.move) << c.extended << " " << c.key;
  }
}

// Three fields in a row: 0 and 1 link to each other across, 1 goes down
// to 2, and 2 names a field 7 that the form does not have.
constexpr FieldDef kForm[] = {
    {.up_link = 0, .right_link = 1, .down_link = 2, .left_link = 0},
    {.up_link = 0, .right_link = 2, .down_link = 2, .left_link = 0},
    {.up_link = 1, .right_link = 7, .down_link = -1, .left_link = 1},
};

TEST(FieldMoves, MovesFollowTheLinksAndStayWhereTheyLeadNowhere) {
  const struct {
    int16_t current;
    FieldMove move;
    int16_t field;
  } cases[] = {
      {0, FieldMove::up, 0},    {0, FieldMove::right, 1}, {0, FieldMove::down, 2},
      {0, FieldMove::left, 0},  {0, FieldMove::next, 2},  {1, FieldMove::up, 0},
      {1, FieldMove::right, 2}, {1, FieldMove::left, 0},  {2, FieldMove::up, 1},
      {2, FieldMove::left, 1},  {1, FieldMove::none, 1},  {1, FieldMove::esc, 1},
      // Links outside the form, and a current field outside it.
      {2, FieldMove::right, 2}, {2, FieldMove::down, 2},  {2, FieldMove::next, 2},
      {3, FieldMove::up, 3},    {-1, FieldMove::down, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_field(kForm, c.current, c.move), c.field)
        << c.current << " " << static_cast<int>(c.move);
  }
}

TEST(FieldMoves, LinksInsideChecksEveryLinkOfEveryRow) {
  constexpr FieldDef kSound[] = {{.right_link = 1, .down_link = 1},
                                 {.up_link = 0, .right_link = 1, .down_link = 1, .left_link = 0}};
  static_assert(links_inside(kSound));
  static_assert(!links_inside(kForm));
  // Only the left link of the second row is out; then only the first row's.
  constexpr FieldDef kLeftOut[] = {kSound[0], {.left_link = 2}};
  static_assert(!links_inside(kLeftOut));
  constexpr FieldDef kUpOut[] = {{.up_link = -1}, kSound[1]};
  static_assert(!links_inside(kUpOut));
  static_assert(links_inside(std::span<const FieldDef>()));
}

}  // namespace
}  // namespace vrn
