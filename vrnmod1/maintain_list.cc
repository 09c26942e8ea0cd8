// The list maintenance loop: the key look-up on field 1, the field loop
// over the form on the edit row, the keys that move the list window, and
// the end of the form.  The per-list rules come from the kind's ListRules.
#include "vrnmod1/maintain_list.h"

#include <cstdio>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/help/help.h"
#include "vrnlib/prices/price_files.h"
#include "vrnlib/screen/notice_box.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"
#include "vrnmod1/account_list_rules.h"
#include "vrnmod1/account_record.h"
#include "vrnmod1/list_find.h"
#include "vrnmod1/list_forms.h"
#include "vrnmod1/list_reports.h"
#include "vrnmod1/ticker_list_rules.h"
#include "vrnmod1/ticker_record.h"

namespace vrnmod1 {

using vrn::settings;
namespace keys = vrn::keys;

namespace {

constexpr int16_t kGroupNameTaken = 28;  // help page: a group or sector has this name
constexpr int16_t kRecordNotStored = 38;  // help page: the list could not take the record
// F3 and Shift-F3 end the key field's edit: find by name.
constexpr uint16_t kFindKeys[] = {keys::f3, keys::shift_f3};

struct ListKind {
  const uint16_t* field_offsets;
  int16_t buffer_count;
  uint16_t record_length;
  int16_t separator_column;
  const ListRules* rules;
};

const ListKind& list_kind_of(int16_t kind) {
  static const ListKind kKinds[2] = {
      {kTickerFieldOffsets, kTickerTransferCount, kTickerRecordLength, 46, &kTickerRules},
      {kAccountFieldOffsets, kAccountTransferCount, kAccountRecordLength, 0, &kAccountRules},
  };
  return kKinds[kind == 1 ? 1 : 0];
}

uint16_t field_width(const ListSession& s, int f) {
  return static_cast<uint16_t>(s.field_offsets[f + 1] - s.field_offsets[f]);
}

void blank_edit_row(const ListSession& s) {
  if (s.separator_column > 1) {
    vrn::blank_cells(kEditRow, 1, static_cast<int16_t>(s.separator_column - 1));
    vrn::blank_cells(kEditRow, static_cast<int16_t>(s.separator_column + 1),
                     static_cast<int16_t>(kListRightLimit - s.separator_column));
  } else {
    vrn::blank_cells(kEditRow, 1, kListRightLimit);
  }
}

void empty_buffers(ListSession& s, int from) {
  for (int f = from; f <= s.buffer_count; ++f) s.buffers[f][0] = '\0';
}

// True when a group/sector data file carries this name.
bool is_group_name(const char* key) {
  char path[vrn::kPricePathSize];
  if (vrn::build_price_file_name(path, settings.group_sector_data_path, key,
                                 vrn::kGroupFileExtension) != 0)
    return false;
  return host::dos_exists(path);
}

// Field 1 left with a key other than Esc: find the record of the key, or
// start a new one.  False when the key is empty (field 1 is edited again).
bool look_up_key(ListSession& s, const char* typed) {
  const ListRules& rules = *list_kind_of(s.kind).rules;
  std::snprintf(s.key_text, sizeof s.key_text, "%s", typed);
  if (s.key_text[0] != '\0' && is_group_name(s.key_text)) {
    vrn::show_help(kGroupNameTaken);
    s.key_text[0] = '\0';
  }
  if (s.key_text[0] == '\0') return false;
  char nearest[vrn::kKeyBufferSize];
  std::memcpy(nearest, s.key_text, sizeof nearest);
  bool found = access_list(s, 'Y', nearest) > 0;
  if (found) {
    show_list_row(s, kEditRow);
    if (list_row_of_key(s, s.key_text) == 0) fill_list_from_key(s);
  } else {
    empty_buffers(s, 2);
    found = rules.rebuild_missing(s);
    if (!found) {
      if (s.rows_shown == kListCapacity && nearest[0] != '\0') {
        char typed_key[vrn::kKeyBufferSize];
        std::memcpy(typed_key, s.key_text, sizeof typed_key);
        std::memcpy(s.key_text, nearest, sizeof s.key_text);
        fill_list_from_key(s);
        std::memcpy(s.key_text, typed_key, sizeof s.key_text);
      }
      empty_buffers(s, 2);
    }
  }
  s.previous_base[0] = '\0';
  if (found) rules.note_found(s);
  set_field_buffer(s, 1, s.key_text);
  return true;
}

// The print dialog and report.  The report reads every record into the
// field buffers and puts back only a record that is in the list; the
// buffers of a record not stored yet are kept aside and put back, so that
// printing never replaces what the user is typing.
void print_list(ListSession& s) {
  char saved[kMaxListFields + 1][64] = {};
  for (int f = 1; f <= s.buffer_count; ++f)
    std::snprintf(saved[f], sizeof saved[f], "%s", s.buffers[f]);
  print_list_report(s.kind, s.map, s.key_text);
  for (int f = 1; f <= s.buffer_count; ++f) set_field_buffer(s, f, saved[f]);
}

int16_t forward_from(ListSession& s, int16_t j) {
  if (j == 1 && s.key_text[0] == '\0') return 1;
  return list_kind_of(s.kind).rules->next_field(s, j);
}

void repeat(int count, void (*move)(ListSession&), ListSession& s) {
  for (int i = 0; i < count; ++i) move(s);
}

// The field after the key that ended field j.
int16_t field_after_key(ListSession& s, int16_t j, int16_t extended, uint16_t key) {
  const ListRules& rules = *list_kind_of(s.kind).rules;
  if (extended != 0) {
    switch (key) {
      case keys::up: scroll_list_up(s); return 1;
      case keys::page_up:
      case keys::ctrl_page_up: repeat(kListCapacity, scroll_list_up, s); return 1;
      case keys::down: scroll_list_down(s); return 1;
      case keys::page_down:
      case keys::ctrl_page_down: repeat(kListCapacity, scroll_list_down, s); return 1;
      case keys::ctrl_home: fill_list_from_first(s); return 1;
      case keys::ctrl_end: fill_list_to_last(s); return 1;
      case keys::left: return j == 1 ? int16_t{1} : rules.previous_field(s, j);
      case keys::right:
        if (j == s.field_count || (j == 1 && s.key_text[0] == '\0')) return 1;
        return forward_from(s, j);
      default: return forward_from(s, j);
    }
  }
  switch (key) {
    case keys::ctrl_backspace:
      if (s.key_text[0] != '\0') rules.delete_entry(s);
      return 1;
    case keys::ctrl_p: print_list(s); return forward_from(s, j);
    case keys::esc:
      if (j == 1) {
        s.keep_going = false;
      } else {
        empty_buffers(s, 1);
      }
      return 1;
    default: return forward_from(s, j);
  }
}

void fill_initial_value(ListSession& s, int16_t j) {
  vrn::FieldDef& f = s.form[j - 1];
  const char* text = s.buffers[j];
  if (s.kind == 0 && j == kTickerFirstDateField && text[0] != '\0')
    text = vrn::format_date(vrn::day_number_from_digits(text));
  std::snprintf(f.initial_value, f.length, "%s", text);
}

}  // namespace

void set_field_buffer(ListSession& s, int f, const char* text) {
  if (f < 1 || f > s.buffer_count) return;
  std::snprintf(s.buffers[f], static_cast<size_t>(field_width(s, f)) + 1, "%s",
                text == nullptr ? "" : text);
}

bool store_list_record(ListSession& s) {
  char key[vrn::kKeyBufferSize];
  std::memcpy(key, s.key_text, sizeof key);
  // The store's result does not tell a failed record write (the engine
  // goes on after showing it), so the file error boxes are counted too.
  const uint32_t reports = vrn::file_errors_shown();
  const int16_t record = access_list(s, 'S', key);
  const bool reported = vrn::file_errors_shown() != reports;
  if (record > 0 && !reported) return true;
  if (record == vrn::kStoreFull && !reported) {
    say_list_full(s);
    return false;
  }
  if (!reported) vrn::show_help(kRecordNotStored);
  return false;
}

void say_list_full(const ListSession& s) {
  const char* line = s.kind == 1
                         ? "The list is full: it holds 32,767 accounts, the most its file can hold."
                         : "The list is full: it holds 32,767 tickers, the most its file can hold.";
  const char* lines[] = {line, "Nothing was stored."};
  vrn::show_notice_box(s.kind == 1 ? " Account List " : " Master Ticker List ", lines, 2);
}

bool list_has_room(const ListSession& s, const char* key) {
  if (vrn::keyed_store_fits(kListSlot, 0, key)) return true;
  say_list_full(s);
  return false;
}

vrn::RecordMap list_open_map(int16_t kind) {
  const ListKind& k = list_kind_of(kind);
  vrn::RecordMap map;
  map.field_offsets = k.field_offsets;
  map.field_numbers = vrn::shared_field_numbers;
  map.field_count = 0;
  map.record_length = k.record_length;
  return map;
}

void maintain_list(int16_t kind, int16_t first_form_row) {
  const ListKind& k = list_kind_of(kind);
  const ListRules& rules = *k.rules;
  ListSession s;
  s.kind = kind == 1 ? 1 : 0;
  s.separator_column = k.separator_column;
  s.field_count = kListFormRows;
  s.buffer_count = k.buffer_count;
  s.field_offsets = k.field_offsets;
  const vrn::FieldDef* form = list_form_at(first_form_row);
  for (int i = 0; i < s.field_count; ++i) s.form[i] = form[i];
  vrn::allocate_field_buffers(s.form, s.field_count);
  for (int f = 1; f <= s.buffer_count; ++f)
    s.buffers[f] = static_cast<char*>(vrn::allocate_cleared(1, field_width(s, f) + 1u, 0));
  s.map.field_buffers = s.buffers;
  s.map.field_offsets = s.field_offsets;
  s.map.field_numbers = vrn::shared_field_numbers;
  s.map.field_count = static_cast<uint16_t>(s.buffer_count);
  s.map.record_length = k.record_length;

  fill_list_from_first(s);
  s.keep_going = true;
  int16_t j = 1;
  int16_t extended = 0;
  uint16_t key = 0;
  bool again = false;  // the field is edited again after its check
  while (s.keep_going) {
    if (j > s.field_count) {
      const int16_t stored = rules.store_entry(s);
      if (stored == kStoreFailed) {
        // Nothing was stored: the edit row keeps the record as typed.
        j = s.field_count;
        continue;
      }
      if (stored == 1) s.keep_going = false;
      blank_edit_row(s);
      j = 1;
      continue;
    }
    if (j == 1) {
      s.has_data = false;
      s.buffers[1][0] = '\0';
      blank_edit_row(s);
      if (s.offered_key[0] != '\0') {
        // The record a find moved to: shown on the edit row, its key
        // offered in the key field (Enter opens it, typing replaces it)
        // until the field is left with another key than a find.
        set_field_buffer(s, 1, s.offered_key);
        show_list_row(s, kEditRow);
      }
    }
    bool skip = false;
    if (!again) j = rules.prepare_field(s, j, &skip);
    again = false;
    if (j < 1 || j > s.field_count) j = 1;
    vrn::FieldDef& field = s.form[j - 1];
    field.row = kEditRow;
    if (skip) {
      // The field is passed over in the direction of travel: the key that
      // ended the previous field moves on again (a print request is not
      // repeated).
      if (extended == 0 && key == keys::ctrl_p) key = keys::enter;
    } else {
      fill_initial_value(s, j);
      extended = j == 1 ? vrn::edit_field_ending_on(&field, &key, kFindKeys)
                        : vrn::edit_field(&field, &key);
      const bool escape = extended == 0 && key == keys::esc;
      if (j == 1 && extended != 0 && (key == keys::f3 || key == keys::shift_f3)) {
        // Find by name: what was typed in the key field is not looked up.
        find_in_list(s, key == keys::f3);
        continue;
      }
      if (j == 1) {
        s.offered_key[0] = '\0';
        if (escape) {
          set_field_buffer(s, 1, field.value_text);
        } else {
          look_up_key(s, field.value_text);
        }
      } else if (!escape) {
        // On Esc the record is dropped whole, so its checks (and the
        // dialogs some of them open) are not run.
        const FieldCheck check = rules.check_field(s, j);
        if (check == FieldCheck::edit_again) {
          again = true;
          continue;
        }
        if (check == FieldCheck::take_value) set_field_buffer(s, j, field.value_text);
      }
    }
    j = field_after_key(s, j, extended, key);
  }

  access_list(s, 'C', s.key_text);
  for (int f = 1; f <= s.buffer_count; ++f) vrn::release_memory(s.buffers[f], 0);
  vrn::free_field_buffers(s.form, s.field_count);
}

}  // namespace vrnmod1
