// The commission schedules in "COMMIS" (see commission_schedules.h).
#include "shell/commission_schedules.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/frame/field_numbers.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnmod1/account_record.h"

namespace vrn::shell {

namespace {

constexpr uint16_t kSlot = 0;
// 16-bit record numbers: a sound list never holds more keys than this, so
// a walk stops there even when a damaged index chains round.
constexpr int32_t kMaxKeys = 65535;

struct Transfer {
  char* buffers[kScheduleFieldCount + 1] = {};
  RecordMap map;
  explicit Transfer(ScheduleLine* line) {
    for (int f = 1; f <= kScheduleFieldCount; ++f) buffers[f] = line->fields[f];
    map.field_buffers = buffers;
    map.field_offsets = vrnmod1::kCommissionFieldOffsets;
    map.field_numbers = shared_field_numbers;
    map.field_count = kScheduleFieldCount;
    map.record_length = vrnmod1::kCommissionRecordLength;
  }
};

void line_key(const char* code, int n, char* key) {
  std::memset(key, 0, kKeyBufferSize);
  std::snprintf(key, kKeyBufferSize, "%.*s%02d", kScheduleCodeLength + 1, code, n);
}

// The line number of a key that ends in two digits; -1 otherwise.
int line_number_of(const char* key, size_t length) {
  if (length < 3) return -1;
  const char a = key[length - 2], b = key[length - 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

bool store_line(const char* code, int n, const ScheduleLine& line) {
  ScheduleLine copy = line;
  char key[kKeyBufferSize];
  line_key(code, n, key);
  // A line read from the file keeps its key field's bytes as they were.
  if (copy.fields[schedule_field::key][0] == '\0') set_schedule_field(&copy, schedule_field::key, key);
  Transfer t(&copy);
  return keyed_access(kSlot, 0, 'S', key, t.map) > 0;
}

bool delete_line(const char* code, int n) {
  ScheduleLine scratch;
  Transfer t(&scratch);
  t.map.field_count = 0;
  char key[kKeyBufferSize];
  line_key(code, n, key);
  if (keyed_access(kSlot, 0, 'G', key, t.map) <= 0) return true;
  line_key(code, n, key);
  return keyed_access(kSlot, 0, 'D', key, t.map) == 0;
}

}  // namespace

uint16_t schedule_field_width(int f) {
  return static_cast<uint16_t>(vrnmod1::kCommissionFieldOffsets[f + 1] -
                               vrnmod1::kCommissionFieldOffsets[f]);
}

void set_schedule_field(ScheduleLine* line, int f, const char* text) {
  const uint16_t width = schedule_field_width(f);
  std::memset(line->fields[f], 0, sizeof line->fields[f]);
  std::strncpy(line->fields[f], text, width);
}

int16_t open_commission_list() {
  fill_shared_field_numbers();
  char key[kKeyBufferSize] = {};
  std::snprintf(key, sizeof key, "%s%s", settings.profit_manager_data_path,
                vrnmod1::kCommissionListName);
  ScheduleLine scratch;
  Transfer t(&scratch);
  return keyed_access(kSlot, 0, 'O', key, t.map);
}

void close_commission_list() {
  ScheduleLine scratch;
  Transfer t(&scratch);
  char key[kKeyBufferSize] = "C";
  keyed_access(kSlot, 0, 'C', key, t.map);
}

std::vector<ScheduleEntry> list_schedules() {
  std::vector<ScheduleEntry> entries;
  std::map<std::string, int> lines;
  ScheduleLine line;
  Transfer t(&line);
  char key[kKeyBufferSize] = {};
  int32_t walked = 0;
  for (int16_t r = keyed_access(kSlot, 0, 'F', key, t.map); r > 0 && walked < kMaxKeys;
       r = keyed_access(kSlot, 0, 'N', key, t.map)) {
    ++walked;
    const size_t length = strnlen(key, kMaxKeyLength);
    const int n = line_number_of(key, length);
    if (n < 0) continue;
    const std::string code(key, length - 2);
    ++lines[code];
    if (n != 0) continue;
    ScheduleEntry e;
    e.code = code;
    e.description = std::string(line.fields[schedule_field::description],
                                strnlen(line.fields[schedule_field::description],
                                        schedule_field_width(schedule_field::description)));
    entries.push_back(e);
  }
  for (ScheduleEntry& e : entries) e.lines = lines[e.code];
  return entries;
}

void read_schedule(const char* code, Schedule* schedule) {
  std::memset(schedule->code, 0, sizeof schedule->code);
  std::strncpy(schedule->code, code, kScheduleCodeLength + 1);
  for (int n = 0; n < kScheduleLineCount; ++n) {
    ScheduleLine& line = schedule->lines[n];
    line = ScheduleLine{};
    Transfer t(&line);
    char key[kKeyBufferSize];
    line_key(code, n, key);
    line.exists = keyed_access(kSlot, 0, 'G', key, t.map) > 0;
    if (!line.exists) line = ScheduleLine{};
  }
}

bool schedule_changes_fit(const Schedule& before, const Schedule& after) {
  int added = 0;
  for (int n = 0; n < kScheduleLineCount; ++n)
    if (after.lines[n].exists && !before.lines[n].exists) ++added;
  return keyed_room_for(kSlot, added, vrnmod1::kCommissionRecordLength);
}

// The lines of one schedule are stored, and deleted, as one change of the
// schedule file: a program that dies part way leaves the schedule whole.
bool store_schedule_changes(const Schedule& before, const Schedule& after) {
  PackageChange change;
  change.begin();
  bool ok = true;
  const bool is_new = !before.lines[0].exists;
  const auto write = [&](int n) {
    const ScheduleLine& was = before.lines[n];
    const ScheduleLine& now = after.lines[n];
    if (!now.exists) {
      if (was.exists && !delete_line(after.code, n)) ok = false;
      return;
    }
    if (was.exists && std::memcmp(was.fields, now.fields, sizeof was.fields) == 0) return;
    if (!store_line(after.code, n, now)) ok = false;
  };
  if (!is_new) write(0);
  for (int n = 1; n < kScheduleLineCount; ++n) write(n);
  if (is_new) write(0);
  return change.commit() == 0 && ok;
}

bool delete_schedule(const char* code) {
  PackageChange change;
  change.begin();
  bool ok = true;
  for (int n = 0; n < kScheduleLineCount; ++n)
    if (!delete_line(code, n)) ok = false;
  return change.commit() == 0 && ok;
}

void make_default_schedule(Schedule* schedule) {
  *schedule = Schedule{};
  std::strcpy(schedule->code, kDefaultScheduleCode);
  schedule->lines[0].exists = true;
  set_schedule_field(&schedule->lines[0], schedule_field::description,
                     kDefaultScheduleDescription);
}

}  // namespace vrn::shell
