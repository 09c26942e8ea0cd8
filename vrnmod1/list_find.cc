// Find by name (tickers) or description (accounts) in the list
// maintenance: the search over the list in key order, and the question
// box that asks for the text.
#include "vrnmod1/list_find.h"

#include <cstdio>
#include <cstring>

#include "vrnlib/base/settings.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod1/account_record.h"
#include "vrnmod1/maintain_list.h"
#include "vrnmod1/ticker_record.h"

namespace vrnmod1 {

using vrn::settings;
namespace keys = vrn::keys;

namespace {

// What is searched in each list, and the words of its question.
struct FindKind {
  int field;
  uint16_t width;  // the field's width in the record
  const char* title;
  const char* label;
  const char* prompt;
  const char* noun;
  int16_t help;
};
constexpr FindKind kFindKinds[2] = {
    {kTickerNameField, 35, " Find by Name ", "Name contains:",
     "Type part of a name and press Enter to find it.  Esc cancels.", "name", kHelpFindName},
    {kAccountDescriptionField, account_field_width(kAccountDescriptionField), " Find by Description ",
     "Description contains:", "Type part of a description and press Enter to find it.  Esc cancels.",
     "description", kHelpFindDescription},
};

// The question box: frame rows 5 and 10, columns 10 and 69; the text on
// row 7 after its label, a line about a text found nowhere on row 9.
constexpr int16_t kBoxTop = 5, kBoxLeft = 10, kBoxBottom = 10, kBoxRight = 69;
constexpr int16_t kTextRow = 7, kLabelColumn = 13, kNotFoundRow = 9;

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Where the search starts: the record after the one last found while the
// window still starts at it, else the window's first row itself.
struct SearchStart {
  char key[vrn::kKeyBufferSize] = {};
  bool after = false;
};
SearchStart start_of_search(const ListSession& s) {
  SearchStart start;
  if (s.rows_shown > 0) {
    std::snprintf(start.key, sizeof start.key, "%s", s.row_keys[0]);
    start.after = s.found_key[0] != '\0' && std::strcmp(s.found_key, s.row_keys[0]) == 0;
  }
  return start;
}

bool search_list(const ListSession& s, const FindKind& k, const SearchStart& start, const char* text,
                 char* found) {
  return find_record_containing(s.map, k.field, text, start.key, start.after, found);
}

void show_not_found(const FindKind& k, const char* text) {
  const vrn::ColourPair c = settings.dialog_text_colours;
  vrn::scroll_window(0, c.foreground, c.background, kNotFoundRow, kBoxLeft + 1, kNotFoundRow,
                     kBoxRight - 1, 1);
  char line[96];
  std::snprintf(line, sizeof line, "No %s contains \"%.35s\".", k.noun, text);
  const int16_t column = static_cast<int16_t>(kBoxLeft + 1 + (kBoxRight - kBoxLeft - 1 - static_cast<int>(std::strlen(line))) / 2);
  vrn::write_text_at(kNotFoundRow, column, c, line);
}

// Asks for the text in the box and searches until a record is found or
// the user gives up (Esc, or Enter on an empty text with none before).
bool ask_and_find(ListSession& s, const FindKind& k, const SearchStart& start, bool not_found_yet,
                  char* found) {
  vrn::SavedArea saved = vrn::save_area(kBoxTop, kBoxLeft, kBoxBottom, kBoxRight);
  const vrn::ColourPair frame = settings.dialog_frame_colours;
  const vrn::ColourPair text = settings.dialog_text_colours;
  vrn::draw_box(kBoxTop, kBoxBottom, kBoxLeft, kBoxRight, 3, frame.foreground, frame.background,
                frame.foreground, k.title);
  vrn::scroll_window(0, text.foreground, text.background, kBoxTop + 1, kBoxLeft + 1, kBoxBottom - 1,
                     kBoxRight - 1, 1);
  vrn::write_text_at(kTextRow, kLabelColumn, text, k.label);
  if (not_found_yet) show_not_found(k, s.find_text);

  vrn::FieldDef field{.row = kTextRow,
                      .column = static_cast<int16_t>(kLabelColumn + std::strlen(k.label) + 1),
                      .length = static_cast<uint16_t>(k.width + 1),
                      .type_letter = vrn::field_type::free_text,
                      .help_number = k.help,
                      .prompt = k.prompt};
  vrn::allocate_field_buffers(&field, 1);
  bool hit = false;
  for (;;) {
    std::snprintf(field.initial_value, field.length, "%s", s.find_text);
    uint16_t key = 0;
    const int16_t extended = vrn::edit_field(&field, &key);
    if (extended == 0 && key == keys::esc) break;
    // Keys that move elsewhere in a form have nowhere to go here.
    if (extended != 0 || key == keys::ctrl_p || key == keys::ctrl_backspace) continue;
    // An empty text looks for the last one again.
    if (field.value_text[0] != '\0')
      std::snprintf(s.find_text, sizeof s.find_text, "%s", field.value_text);
    if (s.find_text[0] == '\0') break;
    hit = search_list(s, k, start, s.find_text, found);
    if (hit) break;
    vrn::error_beep();
    show_not_found(k, s.find_text);
  }
  vrn::free_field_buffers(&field, 1);
  vrn::restore_area(&saved);
  return hit;
}

}  // namespace

bool contains_ignoring_case(const char* within, const char* text) {
  if (within == nullptr || text == nullptr) return false;
  if (text[0] == '\0') return true;
  for (const char* at = within; *at != '\0'; ++at) {
    size_t i = 0;
    while (text[i] != '\0' && at[i] != '\0' && folded(at[i]) == folded(text[i])) ++i;
    if (text[i] == '\0') return true;
  }
  return false;
}

bool find_record_containing(const vrn::RecordMap& map, int field, const char* text,
                            const char* start_key, bool after_start, char* found_key) {
  if (field < 1 || field > map.field_count || map.field_buffers == nullptr || text == nullptr ||
      found_key == nullptr)
    return false;
  char key[vrn::kKeyBufferSize] = {};
  int16_t r = 0;
  bool from_start_key = false;
  if (start_key != nullptr && start_key[0] != '\0') {
    std::snprintf(key, sizeof key, "%s", start_key);
    r = vrn::keyed_access(kListSlot, 0, 'G', key, map);
    from_start_key = r > 0;
    if (from_start_key && after_start) r = vrn::keyed_access(kListSlot, 0, 'N', key, map);
  }
  if (!from_start_key) {
    key[0] = '\0';
    r = vrn::keyed_access(kListSlot, 0, 'F', key, map);
  }
  auto matches = [&] { return contains_ignoring_case(map.field_buffers[field], text); };
  // From the start to the end of the list.
  int32_t looked = 0;
  char first_seen[vrn::kKeyBufferSize] = {};
  for (; r > 0 && looked < kFindMostRecords; r = vrn::keyed_access(kListSlot, 0, 'N', key, map)) {
    if (looked++ == 0) std::memcpy(first_seen, key, sizeof first_seen);
    if (matches()) {
      std::memcpy(found_key, key, vrn::kKeyBufferSize);
      return true;
    }
  }
  if (!from_start_key) return false;
  // Once around from the first record up to where the search began; the
  // start record itself is looked at last when the search began after it.
  const bool seen_any = looked > 0;
  key[0] = '\0';
  for (r = vrn::keyed_access(kListSlot, 0, 'F', key, map); r > 0 && looked < kFindMostRecords;
       r = vrn::keyed_access(kListSlot, 0, 'N', key, map)) {
    if (seen_any && std::strcmp(key, first_seen) == 0) break;
    ++looked;
    if (matches()) {
      std::memcpy(found_key, key, vrn::kKeyBufferSize);
      return true;
    }
    if (!seen_any && std::strcmp(key, start_key) == 0) break;
  }
  return false;
}

bool find_in_list(ListSession& s, bool ask) {
  const FindKind& k = kFindKinds[s.kind == 1 ? 1 : 0];
  // The search reads records into the field buffers; they are put back
  // when nothing is found.
  char saved[kMaxListFields + 1][64] = {};
  for (int f = 1; f <= s.buffer_count; ++f) std::snprintf(saved[f], sizeof saved[f], "%s", s.buffers[f]);
  const SearchStart start = start_of_search(s);
  char found[vrn::kKeyBufferSize] = {};
  bool hit = false;
  bool not_found = false;
  if (!ask && s.find_text[0] != '\0') {
    hit = search_list(s, k, start, s.find_text, found);
    if (!hit) {
      vrn::error_beep();
      not_found = true;
    }
  }
  if (!hit) hit = ask_and_find(s, k, start, not_found, found);
  if (hit) {
    std::snprintf(s.key_text, sizeof s.key_text, "%s", found);
    fill_list_from_key(s);
    std::snprintf(s.found_key, sizeof s.found_key, "%s", found);
    std::snprintf(s.offered_key, sizeof s.offered_key, "%s", found);
    return true;
  }
  if (s.key_text[0] != '\0') {
    char key[vrn::kKeyBufferSize];
    std::memcpy(key, s.key_text, sizeof key);
    access_list(s, 'G', key);
  }
  for (int f = 1; f <= s.buffer_count; ++f) set_field_buffer(s, f, saved[f]);
  return false;
}

}  // namespace vrnmod1
