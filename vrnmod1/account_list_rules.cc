// The account list, its rules and the commission code list (see
// account_list_rules.h).
#include "vrnmod1/account_list_rules.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/help/help.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/screen/video.h"
#include "vrnmod1/account_record.h"
#include "vrnmod1/housekeeping.h"
#include "vrnmod1/list_forms.h"

namespace vrnmod1 {

using vrn::settings;

namespace {

constexpr int16_t kHelpUnknownCommission = 29;
// 16-bit record numbers: a sound list never holds more keys than this, so
// the walk over COMMIS stops there even when a damaged index chains round.
constexpr int32_t kMaxScheduleKeys = 65535;

CommissionCode* code_list = nullptr;

// Fields that are stored as "0" when left empty.
constexpr int kZeroWhenEmpty[] = {4, 5, 6, 8, 9, 10};

int16_t account_prepare_field(ListSession&, int16_t j, bool* skip) {
  *skip = false;
  return j;
}

FieldCheck account_check_field(ListSession& s, int16_t j) {
  if (j != kAccountCommissionField) return FieldCheck::take_value;
  set_field_buffer(s, j, s.form[j - 1].value_text);
  if (is_commission_code(s.buffers[j])) return FieldCheck::handled;
  vrn::show_help(kHelpUnknownCommission);
  return FieldCheck::edit_again;
}

bool account_rebuild_missing(ListSession&) { return false; }
void account_note_found(ListSession&) {}
int16_t account_next_field(ListSession&, int16_t j) { return static_cast<int16_t>(j + 1); }
int16_t account_previous_field(ListSession&, int16_t j) { return static_cast<int16_t>(j - 1); }

// The account's own keyed file pair of the profit manager data.
void delete_portfolio_files(const char* code) {
  for (const char* extension : {".DAT", ".IDX"}) {
    char path[96];
    std::snprintf(path, sizeof path, "%sPFT%s%s", settings.profit_manager_data_path, code,
                  extension);
    if (host::dos_exists(path)) vrn::delete_file(path);
  }
}

void account_delete_entry(ListSession& s) {
  if (confirm_delete(kAccountListKind) != 1) return;
  // The portfolio files and the list entry go together or not at all.
  vrn::PackageChange change;
  change.begin();
  delete_portfolio_files(s.key_text);
  char key[vrn::kKeyBufferSize];
  std::memcpy(key, s.key_text, sizeof key);
  access_list(s, 'D', key);
  if (const int error = change.commit(); error != 0) {
    vrn::report_change_failure(error, s.key_text);
    return;
  }
  remove_list_row(s, s.key_text);
  if (s.rows_shown == 0) fill_list_to_last(s);
}

int16_t account_store_entry(ListSession& s) {
  bool zeroed[std::size(kZeroWhenEmpty)] = {};
  for (size_t i = 0; i < std::size(kZeroWhenEmpty); ++i) {
    zeroed[i] = s.buffers[kZeroWhenEmpty[i]][0] == '\0';
    if (zeroed[i]) set_field_buffer(s, kZeroWhenEmpty[i], "0");
  }
  std::snprintf(s.key_text, sizeof s.key_text, "%s", s.buffers[kAccountCodeField]);
  if (!store_list_record(s)) {
    // The form goes on with the fields as the user left them.
    for (size_t i = 0; i < std::size(kZeroWhenEmpty); ++i) {
      if (zeroed[i]) s.buffers[kZeroWhenEmpty[i]][0] = '\0';
    }
    return kStoreFailed;
  }
  update_list_after_store(s);
  return 0;
}

}  // namespace

const ListRules kAccountRules = {
    account_prepare_field, account_check_field,    account_rebuild_missing, account_note_found,
    account_next_field,    account_previous_field, account_delete_entry,    account_store_entry,
};

bool load_commission_codes() {
  code_list = static_cast<CommissionCode*>(vrn::allocate_cleared(1, sizeof(CommissionCode), 0));
  char* buffers[kCommissionTransferCount + 1] = {};
  for (int f = 1; f <= kCommissionTransferCount; ++f) {
    const uint16_t width =
        static_cast<uint16_t>(kCommissionFieldOffsets[f + 1] - kCommissionFieldOffsets[f]);
    buffers[f] = static_cast<char*>(vrn::allocate_cleared(1, width + 1u, 0));
  }
  vrn::RecordMap map;
  map.field_buffers = buffers;
  map.field_offsets = kCommissionFieldOffsets;
  map.field_numbers = vrn::shared_field_numbers;
  map.field_count = kCommissionTransferCount;
  map.record_length = kCommissionRecordLength;
  char key[vrn::kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s%s", settings.profit_manager_data_path, kCommissionListName);
  const int16_t opened = vrn::keyed_access(kListSlot, 0, 'O', key, map);
  if (opened == 0) {
    CommissionCode* current = code_list;
    int32_t walked = 0;
    for (int16_t r = vrn::keyed_access(kListSlot, 0, 'F', key, map);
         r > 0 && walked < kMaxScheduleKeys; r = vrn::keyed_access(kListSlot, 0, 'N', key, map)) {
      ++walked;
      const size_t length = std::strlen(key);
      if (length < 2 || key[length - 2] != '0' || key[length - 1] != '0') continue;
      std::snprintf(current->code, sizeof current->code, "%.*s", static_cast<int>(length - 2), key);
      current->next =
          static_cast<CommissionCode*>(vrn::allocate_cleared(1, sizeof(CommissionCode), 0));
      current = current->next;
    }
    vrn::keyed_access(kListSlot, 0, 'C', key, map);
  }
  for (int f = 1; f <= kCommissionTransferCount; ++f) vrn::release_memory(buffers[f], 0);
  return opened != vrn::kOpenDamaged && opened != vrn::kOpenJournalDamaged;
}

void free_commission_codes() {
  while (code_list != nullptr) {
    CommissionCode* next = code_list->next;
    vrn::release_memory(code_list, 0);
    code_list = next;
  }
}

const CommissionCode* commission_codes() { return code_list; }

bool is_commission_code(const char* code) {
  for (const CommissionCode* c = code_list; c != nullptr && c->next != nullptr; c = c->next) {
    if (std::strcmp(c->code, code) == 0) return true;
  }
  return false;
}

void show_account_row(ListSession& s, int16_t screen_row) {
  for (int f : {kAccountDescriptionField, kAccountBrokerField}) {
    if (std::strlen(s.buffers[f]) > static_cast<size_t>(kAccountListedTextWidth))
      s.buffers[f][kAccountListedTextWidth] = '\0';
  }
  if (!is_commission_code(s.buffers[kAccountCommissionField])) {
    for (int f = kAccountCommissionField; f <= kAccountTransferCount; ++f) s.buffers[f][0] = '\0';
  }
  const vrn::ColourPair c = settings.field_colours;
  for (int f = 1; f <= kListFormRows; ++f) {
    const vrn::FieldDef& field = s.form[f - 1];
    vrn::show_field_value(screen_row, field.column, c.foreground, c.background, field.length, "",
                          s.buffers[f]);
  }
}

void account_list() {
  if (!load_commission_codes()) {
    free_commission_codes();
    return;
  }
  draw_list_screen(kAccountListKind);
  vrn::set_cursor_shape(1, 0, 0);
  char base[vrn::kKeyBufferSize];
  std::snprintf(base, sizeof base, "%s%s", settings.profit_manager_data_path, kAccountListName);
  vrn::RecordMap map = list_open_map(kAccountListKind);
  if (vrn::keyed_access(kListSlot, 0, 'O', base, map) == 0)
    maintain_list(kAccountListKind, kAccountFormFirstRow);
  free_commission_codes();
}

}  // namespace vrnmod1
