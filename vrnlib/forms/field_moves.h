// Moving between the fields of a form over the links of its field table.
//
// The field editor hands back the key that ended an edit.  Each arrow key
// names one of the field's four links; Enter, and every other ordinary key
// that ends an edit except Esc, names the down link: the next field.  A
// form driver asks which move its key names and where that move leads, and
// keeps its own rules on top of it: keys of its own (PgUp, PgDn, Ctrl-End),
// fields it passes over, storing or leaving at the last field, a key that
// goes across where another form goes down.
//
// A link is an index into the same table.  One that lies outside the
// table leads nowhere: the move stays on the field, so a damaged table
// never sends a driver outside its rows.
#pragma once

#include <cstdint>
#include <span>

#include "vrnlib/forms/field_def.h"
#include "vrnlib/screen/video.h"

namespace vrn {

// What the key that ended an edit asks of the form.
enum class FieldMove : uint8_t {
  none,   // an extended key that names no link (PgUp, PgDn, Ctrl-End, ...)
  up,     // the links, one per arrow key
  right,
  down,
  left,
  next,   // Enter and the other ordinary ending keys but Esc: the down link
  esc,    // Esc: the form is left
};

// The move named by the ending key; `extended` is the editor's flag.
constexpr FieldMove field_move_of(int16_t extended, uint16_t key) {
  if (extended != 0) {
    switch (key) {
      case keys::up: return FieldMove::up;
      case keys::right: return FieldMove::right;
      case keys::down: return FieldMove::down;
      case keys::left: return FieldMove::left;
      default: return FieldMove::none;
    }
  }
  return key == keys::esc ? FieldMove::esc : FieldMove::next;
}

// The field that `move` reaches from field `current` of `form`; `none`,
// `esc`, a current field outside the form and a link outside it all stay
// on `current`.
constexpr int16_t next_field(std::span<const FieldDef> form, int16_t current, FieldMove move) {
  if (current < 0 || static_cast<size_t>(current) >= form.size()) return current;
  const FieldDef& field = form[static_cast<size_t>(current)];
  int16_t link = current;
  switch (move) {
    case FieldMove::up: link = field.up_link; break;
    case FieldMove::right: link = field.right_link; break;
    case FieldMove::down:
    case FieldMove::next: link = field.down_link; break;
    case FieldMove::left: link = field.left_link; break;
    case FieldMove::none:
    case FieldMove::esc: break;
  }
  return link >= 0 && static_cast<size_t>(link) < form.size() ? link : current;
}

// True when all four links of every row name a row of the form; tables
// check themselves with it at compile time.
constexpr bool links_inside(std::span<const FieldDef> form) {
  for (const FieldDef& field : form) {
    for (const int16_t link : {field.up_link, field.right_link, field.down_link, field.left_link}) {
      if (link < 0 || static_cast<size_t>(link) >= form.size()) return false;
    }
  }
  return true;
}

}  // namespace vrn
