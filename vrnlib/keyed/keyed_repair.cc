// Repair of a keyed file pair: the records are sorted out from the bytes
// of both files, the new pair is built through the engine's own insert and
// free-record steps under a temporary name, checked, and only then swapped
// in for the damaged pair, which is kept aside under names that were free.
#include "vrnlib/keyed/keyed_repair.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/change_journal.h"
#include "host/dos_files.h"
#include "host/file_system.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/diag/heap_buffer.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_file.h"
#include "vrnlib/keyed/keyed_page.h"
#include "vrnlib/keyed/keyed_tree.h"

namespace vrn {

namespace {

struct KnownList {
  const char* name;
  KeyPlace place;
  uint16_t record_length;
};

// Every list of the package keeps its key as the first field of a
// 128-byte record.
constexpr KnownList kKnownLists[] = {
    {"TICLIST", {0, 8}, 128},  // symbol
    {"ACCLIST", {0, 5}, 128},  // account code
    {"COMMIS", {0, 8}, 128},   // commission code and line number
};

constexpr int kAsideNames = 9;  // .IX1/.DT1 to .IX9/.DT9

bool fail(KeyedRepair* report, const std::string& message) {
  std::snprintf(report->message, sizeof report->message, "%s", message.c_str());
  return false;
}

std::string last_name(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string directory_part(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut + 1));
}

// The whole file; false when it cannot be opened or not all of it is read
// (a repair from part of a file would drop the rest).
bool read_file(const std::string& path, std::vector<uint8_t>* bytes) {
  int16_t h = host::dos_open(path, host::OpenMode::read).handle();
  if (h < 0) return false;
  const host::FileResult end = host::dos_seek(h, 0, host::SeekFrom::end);
  const bool ok = end.ok();
  const uint32_t size = ok ? static_cast<uint32_t>(end.value) : 0;
  if (ok) read_whole_file(h, bytes);
  host::dos_close(h);
  return ok && bytes->size() == size;
}

bool write_new_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  int16_t h = host::dos_create_new(path).handle();
  if (h < 0) return false;
  bool ok = bytes.empty() ||
            host::dos_write(h, bytes.data(), static_cast<uint32_t>(bytes.size())).count() ==
                static_cast<int32_t>(bytes.size());
  if (!host::dos_close(h).ok()) ok = false;
  return ok;
}

// The records of the data file as the repair sees them.
struct Records {
  const std::vector<uint8_t>* data = nullptr;
  uint16_t length = 0;
  uint32_t count = 0;  // record numbers 1 to count

  // Record r, zero where the file ends early.
  void read(uint32_t r, std::vector<uint8_t>* out) const {
    out->assign(length, 0);
    size_t start = static_cast<size_t>(r - 1) * length;
    if (start >= data->size()) return;
    size_t n = std::min<size_t>(length, data->size() - start);
    std::memcpy(out->data(), data->data() + start, n);
  }
  uint16_t first_word(const std::vector<uint8_t>& rec) const {
    return length >= 2 ? get_uword(rec.data(), 0) : rec[0];
  }
  bool zero_after_first_word(const std::vector<uint8_t>& rec) const {
    for (size_t i = 2; i < rec.size(); ++i)
      if (rec[i] != 0) return false;
    return true;
  }
};

// The highest record number whose bytes are not all zero (0 for none).
uint32_t last_written_record(const std::vector<uint8_t>& data, uint16_t length) {
  size_t n = (data.size() + length - 1) / length;
  for (size_t r = n; r >= 1; --r) {
    size_t start = (r - 1) * length;
    size_t end = std::min(data.size(), start + length);
    for (size_t i = start; i < end; ++i)
      if (data[i] != 0) return static_cast<uint32_t>(r);
  }
  return 0;
}

// What the damaged index still says: key -> record, from every sound leaf
// in the file, reachable or not.  A key named for two records says nothing.
std::map<std::string, uint16_t> salvage_leaf_keys(const std::vector<uint8_t>& index) {
  std::map<std::string, uint16_t> keys;
  size_t pages = index.size() / kPageSize;
  for (size_t n = 2; n <= pages; ++n) {
    const uint8_t* p = index.data() + (n - 1) * kPageSize;
    if (page_kind(p) != kLeaf || !page_is_sound(p)) continue;
    for (int k = 1; k <= page_count(p); ++k) {
      std::string key(reinterpret_cast<const char*>(key_bytes(p, k)), key_length(p, k));
      auto [it, added] = keys.emplace(key, page_pointer(p, k));
      if (!added && it->second != page_pointer(p, k)) it->second = 0;
    }
  }
  return keys;
}

std::string key_of(const std::vector<uint8_t>& rec, KeyPlace place) {
  std::string key;
  for (int i = 0; i < place.width && rec[place.offset + i] != 0; ++i)
    key += static_cast<char>(rec[place.offset + i]);
  return key;
}

// The first free pair of aside names, or false when all nine are taken.
bool choose_aside_names(const std::string& base, std::string* index, std::string* data, std::string* journal) {
  for (int n = 1; n <= kAsideNames; ++n) {
    std::string i = base + ".IX" + std::to_string(n);
    std::string d = base + ".DT" + std::to_string(n);
    std::string j = base + ".JN" + std::to_string(n);
    if (!host::dos_exists(i) && !host::dos_exists(d) && !host::dos_exists(j)) {
      *index = i;
      *data = d;
      *journal = j;
      return true;
    }
  }
  return false;
}

bool choose_temporary_base(const std::string& base, std::string* temporary) {
  std::string dir = directory_part(base);
  for (int n = 1; n <= 9; ++n) {
    std::string t = dir + "~REPAIR" + std::to_string(n);
    if (!host::dos_exists(t + ".IDX") && !host::dos_exists(t + ".DAT")) {
      *temporary = t;
      return true;
    }
  }
  return false;
}

int first_closed_slot() {
  for (uint16_t s = 0; s < kSlotCount; ++s)
    if (!keyed_slot(s).open) return s;
  return -1;
}

int16_t call_engine(int slot, char command, const std::string& key_text, uint16_t length) {
  char key[kKeyBufferSize] = {};
  std::memcpy(key, key_text.data(), std::min<size_t>(key_text.size(), kMaxKeyLength));
  return keyed_access(static_cast<uint16_t>(slot), 0, command, key, 0, nullptr, nullptr, nullptr, length);
}

struct Plan {
  uint16_t next_record = 1;
  std::vector<uint16_t> free_list;                    // in list order
  std::vector<std::pair<uint16_t, std::string>> keys;  // by record number
};

// Writes the new pair at `temporary` and checks it.  False leaves a
// message; the caller removes the files.
bool build_new_pair(const std::string& temporary, const std::vector<uint8_t>& data, uint16_t length,
                    const Plan& plan, KeyedRepair* report) {
  int slot = first_closed_slot();
  if (slot < 0) return fail(report, "no engine slot is free");
  uint32_t errors = file_errors_shown();
  // The engine gives a new header only to a pair that holds nothing yet:
  // the pair is made empty first, then the copy of the records replaces
  // its data file.
  if (call_engine(slot, 'O', temporary, length) != 0) return fail(report, "cannot open " + temporary);
  if (call_engine(slot, 'C', "", length) != 0) return fail(report, "cannot close " + temporary);
  host::dos_delete(temporary + ".DAT");
  if (!write_new_file(temporary + ".DAT", data)) return fail(report, "cannot write " + temporary + ".DAT");
  if (call_engine(slot, 'O', temporary, length) != 0) return fail(report, "cannot open " + temporary);
  KeyedFile& file = keyed_slot(static_cast<uint16_t>(slot));
  bool ok = true;
  {
    // The next record number of the damaged pair, so that records keep
    // their numbers and new ones come after them.
    HeapBuffer header(kPageSize);
    ok = header.bytes != nullptr;
    if (ok) {
      read_index_page(file, 1, header.bytes);
      put_word_le(header.bytes, kHeaderNextRecord, plan.next_record);
      write_index_page(file, 1, header.bytes);
    }
  }
  for (size_t i = 0; ok && i < plan.keys.size(); ++i) {
    const auto& [record, key] = plan.keys[i];
    const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
    int n = static_cast<int>(key.size());
    TreeSearch s = search_tree(file, 0, k, n);
    if (s.outcome != SearchOutcome::no_match || !insert_key(file, 0, s, k, n, record)) {
      ok = false;
      break;
    }
  }
  for (size_t i = plan.free_list.size(); ok && i > 0; --i) free_record(file, plan.free_list[i - 1], length);
  if (call_engine(slot, 'C', "", length) != 0) ok = false;
  if (!ok || file_errors_shown() != errors) return fail(report, "writing the new index " + temporary + " failed");

  KeyedCheck check;
  if (!check_keyed_pair(temporary.c_str(), length, &check))
    return fail(report, "the new index does not pass the check: " + std::string(check.message));
  if (check.keys[0] != plan.keys.size()) return fail(report, "the new index lost keys");
  // Every key finds its own record again.
  if (call_engine(slot, 'O', temporary, length) != 0) return fail(report, "cannot open " + temporary);
  for (const auto& [record, key] : plan.keys) {
    if (call_engine(slot, 'G', key, length) != record) {
      ok = false;
      break;
    }
  }
  call_engine(slot, 'C', "", length);
  if (!ok) return fail(report, "a key of the new index does not find its record");
  return true;
}

// Removes a new pair that did not come out whole, with the journal its
// engine commands may have left when even their roll back failed.
void remove_pair(const std::string& base) {
  host::dos_delete(base + ".IDX");
  host::dos_delete(base + ".DAT");
  host::dos_delete(base + ".JNL");
}

}  // namespace

bool known_key_place(std::string_view base_name, KeyPlace* place, uint16_t* record_length) {
  std::string name = last_name(base_name);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const KnownList& list : kKnownLists) {
    if (name == list.name) {
      *place = list.place;
      if (record_length) *record_length = list.record_length;
      return true;
    }
  }
  return false;
}

// Plays back BASE.JNL when a program left one.  False (with the report's
// message) when the play back failed; *unreadable when the journal does
// not read whole and so was left as it is.
bool play_back_journal(const std::string& base, bool* unreadable, KeyedRepair* report) {
  *unreadable = false;
  const std::string journal = base + ".JNL";
  if (!host::dos_exists(journal)) return true;
  const std::string path = host::host_path(journal);
  host::RecoveryReport recovery;
  host::ChangeFileSystem* layer = host::selected_change_file_system();
  const host::FileResult r = layer != nullptr ? layer->recover_change(path, &recovery)
                                              : host::recover_change(host::file_system(), path, &recovery);
  if (recovery.outcome == host::RecoveryReport::Outcome::refused) {
    *unreadable = true;
    return true;
  }
  if (recovery.outcome == host::RecoveryReport::Outcome::failed || !r.ok())
    return fail(report, "cannot play back the journal " + journal + "; nothing was changed");
  return true;
}

bool repair_keyed_pair(const char* base_name, uint16_t record_length, KeyPlace place,
                       KeyedRepair* report) {
  *report = KeyedRepair{};
  const std::string base(base_name);
  if (record_length < 1 || record_length > kMaxRecordLength)
    return fail(report, "record length must be 1 to 512");
  if (place.width < 1 || place.width > kMaxKeyLength || place.offset + place.width > record_length)
    return fail(report, "the key field must be 1 to 59 bytes inside the record");
  if (base.size() > kMaxBaseNameLength) return fail(report, "base name longer than 55 characters");

  bool journal_unreadable = false;
  if (!play_back_journal(base, &journal_unreadable, report)) return false;
  const std::string index_path = base + ".IDX", data_path = base + ".DAT";
  std::vector<uint8_t> index, data;
  if (!read_file(data_path, &data)) return fail(report, "cannot read " + data_path + "; nothing was changed");
  report->index_missing = !host::dos_exists(index_path);
  if (!report->index_missing && !read_file(index_path, &index))
    return fail(report, "cannot read " + index_path + "; nothing was changed");
  KeyedCheck before;
  report->damaged_before = !check_keyed_pair(base_name, record_length, &before);
  std::snprintf(report->damage, sizeof report->damage, "%s", before.message);

  // How many records there are: the header's count, or more when the data
  // file holds written records past it.
  const bool have_header = index.size() >= static_cast<size_t>(kPageSize);
  uint32_t header_count = 0, free_head = 0;
  if (have_header) {
    uint16_t next = get_uword(index.data(), kHeaderNextRecord);
    if (next >= 1 && next <= kMaxRecordNumber + 1) header_count = next - 1u;
    free_head = get_uword(index.data(), kHeaderFreeRecord);
    for (int k = 1; k < kKeyCount; ++k)
      if (get_uword(index.data(), kHeaderKeyRoots + 2 * k) != 0) report->alternate_indexes |= 1u << k;
  }
  uint32_t written = last_written_record(data, record_length);
  if (written > kMaxRecordNumber)
    return fail(report, "the data file holds records past number 32767, which no index can name");
  Records records;
  records.data = &data;
  records.length = record_length;
  records.count = std::max(header_count, written);
  report->records_read = records.count;

  // The free record list, as far as it holds.
  enum : uint8_t { kUnknown, kFree, kLive };
  std::vector<uint8_t> state(records.count + 1, kUnknown);
  std::vector<uint8_t> rec;
  Plan plan;
  plan.next_record = static_cast<uint16_t>(records.count + 1);
  for (uint32_t r = free_head; r != 0;) {
    const char* why = nullptr;
    if (r > records.count) {
      why = "beyond the records";
    } else if (state[r] == kFree) {
      why = "named twice (a cycle)";
    } else {
      records.read(r, &rec);
      if (!records.zero_after_first_word(rec)) why = "holds data";
    }
    if (why) {
      report->free_list_cut = true;
      std::snprintf(report->free_list_note, sizeof report->free_list_note,
                    "free record list cut at record %u: %s", r, why);
      break;
    }
    state[r] = kFree;
    plan.free_list.push_back(static_cast<uint16_t>(r));
    r = records.first_word(rec);
  }
  report->free_records = static_cast<uint32_t>(plan.free_list.size());

  // Live and blank records, and their keys.
  std::map<std::string, std::vector<uint16_t>> by_key;
  for (uint32_t r = 1; r <= records.count; ++r) {
    if (state[r] == kFree) continue;
    records.read(r, &rec);
    uint16_t first = records.first_word(rec);
    if (records.zero_after_first_word(rec) && first <= records.count) {
      report->blank.push_back(static_cast<uint16_t>(r));
      continue;
    }
    state[r] = kLive;
    ++report->live;
    std::string key = key_of(rec, place);
    if (key.empty())
      report->empty_keys.push_back(static_cast<uint16_t>(r));
    else
      by_key[key].push_back(static_cast<uint16_t>(r));
  }

  // One record per key: the one the damaged index names, else the first.
  std::map<std::string, uint16_t> salvaged = salvage_leaf_keys(index);
  for (auto& [key, numbers] : by_key) {
    uint16_t chosen = numbers.front();
    if (numbers.size() > 1) {
      auto it = salvaged.find(key);
      if (it != salvaged.end() && std::find(numbers.begin(), numbers.end(), it->second) != numbers.end())
        chosen = it->second;
      RepairDuplicate d;
      d.key = key;
      d.indexed = chosen;
      for (uint16_t n : numbers)
        if (n != chosen) d.others.push_back(n);
      report->duplicates.push_back(d);
    }
    plan.keys.emplace_back(chosen, key);
  }
  std::sort(plan.keys.begin(), plan.keys.end());
  report->keys_rebuilt = static_cast<uint32_t>(plan.keys.size());
  std::vector<const std::string*> indexed_key(records.count + 1, nullptr);
  for (const auto& [record, key] : plan.keys) indexed_key[record] = &key;
  for (const auto& [key, record] : salvaged) {
    if (record == 0 || record > records.count || state[record] != kLive) continue;
    const std::string* now = indexed_key[record];
    if (now && *now == key) continue;
    report->key_changes.push_back(RepairKeyChange{record, key, now ? *now : std::string()});
  }
  std::sort(report->key_changes.begin(), report->key_changes.end(),
            [](const RepairKeyChange& a, const RepairKeyChange& b) { return a.record < b.record; });
  report->next_record = plan.next_record;

  // The new pair beside the old one, then the swap.
  std::string temporary, aside_index, aside_data, aside_journal;
  if (!choose_aside_names(base, &aside_index, &aside_data, &aside_journal))
    return fail(report, "no free name to keep the damaged pair aside (.IX1 to .IX9, .DT1 to .DT9 or .JN1 to .JN9 are taken)");
  if (!choose_temporary_base(base, &temporary)) return fail(report, "no free temporary name beside " + base);
  if (temporary.size() > kMaxBaseNameLength) return fail(report, "the path " + temporary + " is too long");
  if (!build_new_pair(temporary, data, record_length, plan, report)) {
    remove_pair(temporary);
    return fail(report, std::string(report->message) + "; nothing was changed");
  }
  // The new files take the names the old ones have on disk.
  const std::string index_name = report->index_missing ? index_path : host::host_path(index_path);
  const std::string data_name = host::host_path(data_path);
  if (!report->index_missing && !host::dos_rename(index_name, aside_index).ok()) {
    remove_pair(temporary);
    return fail(report, "cannot rename " + index_path + "; nothing was changed");
  }
  if (!host::dos_rename(data_name, aside_data).ok()) {
    if (!report->index_missing) host::dos_rename(aside_index, index_name);
    remove_pair(temporary);
    return fail(report, "cannot rename " + data_path + "; nothing was changed");
  }
  report->aside_index = report->index_missing ? std::string() : aside_index;
  report->aside_data = aside_data;
  // A journal that cannot be played back goes with the damaged pair, before
  // the new pair takes the names it would be played onto.
  const std::string journal_name = host::host_path(base + ".JNL");
  if (journal_unreadable) {
    if (!host::dos_rename(journal_name, aside_journal).ok()) {
      host::dos_rename(aside_data, data_name);
      if (!report->index_missing) host::dos_rename(aside_index, index_name);
      report->aside_index.clear();
      report->aside_data.clear();
      remove_pair(temporary);
      return fail(report, "cannot rename " + base + ".JNL; nothing was changed");
    }
    report->aside_journal = aside_journal;
  }
  if (!host::dos_rename(temporary + ".IDX", index_name).ok() ||
      !host::dos_rename(temporary + ".DAT", data_name).ok()) {
    // Put the damaged pair back; the new one stays under the temporary name.
    host::dos_rename(index_name, temporary + ".IDX");
    bool back = host::dos_rename(aside_data, data_name).ok() &&
                (report->index_missing || host::dos_rename(aside_index, index_name).ok());
    if (back && journal_unreadable) back = host::dos_rename(aside_journal, journal_name).ok();
    if (back) {
      report->aside_index.clear();
      report->aside_data.clear();
      report->aside_journal.clear();
      remove_pair(temporary);
      return fail(report, "cannot give the new pair the names of the old one; nothing was changed");
    }
    return fail(report, "cannot give the new pair its names: it is left as " + temporary + ".IDX and .DAT");
  }
  report->repaired = check_keyed_pair(base_name, record_length, &report->check);
  if (!report->repaired) fail(report, "the repaired pair does not pass the check: " + std::string(report->check.message));
  return report->repaired;
}

}  // namespace vrn
