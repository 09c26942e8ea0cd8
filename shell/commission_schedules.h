// The commission schedules of the package: the keyed file "COMMIS" in the
// profit manager data directory, read and written here through the keyed
// file engine (slot 0) in the record layout that the account list reads
// (vrnmod1/account_record.h gives it, offset by offset).  A schedule is
// the records CODE00 to CODE99 of one code; the shell's Commission
// Schedules screen and `vrn init` use these operations, and the modules
// only read the keys.
//
// A line is kept as the raw bytes of its eleven fields, so that what the
// form does not edit (the reserved fields, the description on lines after
// 00, bytes behind a field's NUL) is written back exactly as it was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrn::shell {

inline constexpr int kScheduleLineCount = 100;     // line numbers 00 to 99
inline constexpr int kScheduleCodeLength = 5;      // what an account's code field holds
inline constexpr int kScheduleFieldCount = 11;     // fields transferred, as the module does
inline constexpr int kScheduleFieldBytes = 41;     // widest transferred field (40) + NUL
inline constexpr const char* kDefaultScheduleCode = "STD";
inline constexpr const char* kDefaultScheduleDescription = "Standard schedule";

// Field numbers of the record (see the layout table).
namespace schedule_field {
inline constexpr int key = 1, description = 3, per_share = 6, fixed = 7, minimum = 8,
                     percent = 9, up_to = 11;
}

// Record field width of field f (1 to 11).
uint16_t schedule_field_width(int f);

struct ScheduleLine {
  bool exists = false;
  char fields[kScheduleFieldCount + 1][kScheduleFieldBytes] = {};  // 1..11, raw bytes + NUL
};

struct Schedule {
  char code[kScheduleCodeLength + 2] = {};
  ScheduleLine lines[kScheduleLineCount];
};

// Puts `text` into field f of a line: the field's bytes NUL-padded.
void set_schedule_field(ScheduleLine* line, int f, const char* text);

struct ScheduleEntry {
  std::string code;
  std::string description;
  int lines = 0;
};

// Opens "COMMIS" (profit manager data path) in slot 0, creating it when it
// is missing; 0 on success, else the engine's (already reported) failure.
int16_t open_commission_list();
void close_commission_list();

// The schedules of the open list (keys ending in "00") in key order, with
// the description of line 00 and the number of lines of each code.
std::vector<ScheduleEntry> list_schedules();

// Reads every line of the schedule `code` from the open list.
void read_schedule(const char* code, Schedule* schedule);

// Writes what differs between `before` (as read) and `after`: lines that
// are new or changed are stored, lines that exist no longer are deleted.
// A new schedule gets its line 00 last, so that it is never listed before
// its lines are there.  True when every store and delete worked.
bool store_schedule_changes(const Schedule& before, const Schedule& after);
// False when the file could not take every line the changes add (a full
// file): the changes are then not to be stored at all.
bool schedule_changes_fit(const Schedule& before, const Schedule& after);

// Deletes every line of the schedule, line 00 first.  True when all went.
bool delete_schedule(const char* code);

// Fills the package's default schedule (one line, 00).
void make_default_schedule(Schedule* schedule);

}  // namespace vrn::shell
