// DOS-like file services over the selected file system: handle table, DOS
// path text, case-insensitive name resolution, the read-only attribute,
// wildcard search, DOS error numbers.
#include "host/dos_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "host/backend.h"
#include "host/file_system.h"
#include "host/name_map_handover.h"

namespace host {

namespace {

// DOS FILES= limit: handles 5 .. 5 + kMaxHandles - 1.  Each open handle
// keeps its file system's file number and the DOS file pointer.
constexpr int kFirstHandle = 5;
constexpr int kMaxHandles = 60;

struct Handle {
  FileSystem* fs = nullptr;  // null: the handle is free
  int32_t file = -1;
  uint32_t position = 0;
};
std::array<Handle, kMaxHandles> g_handles;

int dos_error_from_errno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG: return kDosErrorNotFound;
    case EBADF: return kDosErrorBadHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kDosErrorAccess;
    case EEXIST:
    case ENOTEMPTY: return kDosErrorExists;
    case EINVAL: return kDosErrorInvalid;
    case EMFILE:
    case ENFILE: return kDosErrorTooMany;
    case ENOSPC:
    case EDQUOT: return kDosErrorNoSpace;
    default: return e;
  }
}

FileResult dos_failure(int dos_error) { return file_error(dos_error); }

// A failed file system result in DOS terms.
FileResult dos_failure_of(const FileResult& r) {
  FileResult d = file_error(dos_error_from_errno(r.error));
  d.at_positioning = r.at_positioning;
  return d;
}

Handle* handle_of(int16_t handle) {
  int i = handle - kFirstHandle;
  if (i < 0 || i >= kMaxHandles || g_handles[i].fs == nullptr) return nullptr;
  return &g_handles[i];
}

FileResult store_file(FileSystem& fs, int32_t file) {
  for (int i = 0; i < kMaxHandles; ++i) {
    if (g_handles[i].fs == nullptr) {
      g_handles[i] = Handle{&fs, file, 0};
      return file_value(i + kFirstHandle);
    }
  }
  fs.close(file);
  return dos_failure(kDosErrorTooMany);
}

// DOS text to a host path with "/" separators, the drive letter dropped.
std::string slashed(std::string_view dos_path) {
  std::string s(dos_path);
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') s.erase(0, 2);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

FileInfo info_of(const std::string& path) {
  FileInfo info;
  if (!path.empty()) file_system().stat(path, &info);
  return info;
}

bool exists_exactly(const std::string& path) { return info_of(path).exists; }

void split_dir(const std::string& path, std::string* dir, std::string* name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir->clear();
    *name = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

// --- names that differ only in case ---
//
// Files copied from DOS disks often stand in lower case while the package
// asks for them in capitals, so a name that does not exist exactly is
// looked for among the directory's names ignoring case.  Listing the
// directory for every such look costs a whole listing per open; instead
// each directory looked in keeps a map of its names by their upper-case
// form (the names of one form in the order the listing gave them: the
// first is the one used, as a look through the listing would find it).
//
// A map holds while the directory is as it was when listed: this process's
// own creates, renames, removes and new directories update it as they are
// made, and a directory whose identity or modification time has moved
// since (another process changed it) is listed again.  A change made by
// another process within the file system's timestamp granularity of one
// of ours can go unseen until the directory changes again.

std::string listing_path(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

// The form that names differing only in case share (the same folding as
// the wildcard match's).
std::string folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// std::toupper of every byte, asked once for a whole directory's names.
using FoldTable = std::array<char, 256>;
FoldTable fold_table() {
  FoldTable t{};
  for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<char>(std::toupper(c));
  return t;
}

std::string folded_by(const FoldTable& upper, std::string_view name) {
  std::string s(name);
  for (char& c : s) c = upper[static_cast<unsigned char>(c)];
  return s;
}

struct DirectoryStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modified_ns = 0;
  bool operator==(const DirectoryStamp&) const = default;
};

struct NameMap {
  DirectoryStamp stamp;
  std::unordered_map<std::string, std::vector<std::string>> names;  // by folded form
};

// The maps by directory, spelt as host paths spell it ("" the current
// directory, else ending in "/"), for the file system they were read from.
// A few directories are looked in at a time; past kMostNameMaps they are
// all let go and read again as needed.
constexpr size_t kMostNameMaps = 16;
struct NameMaps {
  FileSystem* fs = nullptr;
  std::map<std::string, NameMap> by_directory;
};
NameMaps g_name_maps;

// --- maps handed over by the previous program ---
//
// A program of the package that replaces itself hands its maps to the next
// one (name_maps_for_next_program), so that a module started over a
// directory of tens of thousands of names does not list it again only to
// learn that a leftover or a settings file is not there.  A map handed
// over stands for its directory only while the directory's stamp is the
// one it was listed with, exactly as a map of this process's own.  Until
// this process changes a name in it or looks in it often, it is kept as
// the bytes it came in and looked through name by name; then it becomes a
// map like any other.
//
// Hand-over bytes: "VRNNAMES2\n", then per directory: the directory (u32
// length, bytes), the stamp (device u64, inode u64, modification time
// i64), the count of names (u32), the size of the names that follow (u64),
// each name (u32 length, bytes); names of one upper-case form stand
// together, in their map's order.  Integers in the byte order of the
// machine: the bytes never leave it.  A directory's names are read only
// when it is looked in.
constexpr std::string_view kHandOverMark = "VRNNAMES2\n";
// Look-ups through a handed-over directory before it is made a map.
constexpr int kLooksBeforeMap = 8;
// The largest hand-over written.
constexpr size_t kMostHandOverBytes = size_t{32} << 20;

struct HandedOverMap {
  DirectoryStamp stamp;
  uint32_t count = 0;
  std::string_view block;               // the names as they came
  bool read = false;                    // names and folded made from the block
  std::vector<std::string_view> names;  // into the block
  std::string folded;                   // the names' upper-case forms, one after another
  int looks = 0;
};
struct HandedOver {
  bool taken = false;
  std::string_view bytes;  // mapped for the life of the process
  std::map<std::string, HandedOverMap> by_directory;
};
HandedOver g_handed_over;

template <typename T>
bool take_value(std::string_view* in, T* value) {
  if (in->size() < sizeof(T)) return false;
  std::memcpy(value, in->data(), sizeof(T));
  in->remove_prefix(sizeof(T));
  return true;
}

bool take_text(std::string_view* in, std::string_view* text) {
  uint32_t length = 0;
  if (!take_value(in, &length) || in->size() < length) return false;
  *text = in->substr(0, length);
  in->remove_prefix(length);
  return true;
}

// Reads the previous program's hand-over, once: the directories and their
// stamps; a damaged one is dropped whole.
void take_handed_over_maps() {
  if (g_handed_over.taken) return;
  g_handed_over.taken = true;
  g_handed_over.bytes = take_handed_over_name_bytes();
  std::string_view in = g_handed_over.bytes;
  if (in.substr(0, kHandOverMark.size()) != kHandOverMark) return;
  in.remove_prefix(kHandOverMark.size());
  std::map<std::string, HandedOverMap> maps;
  while (!in.empty()) {
    std::string_view dir;
    HandedOverMap map;
    uint64_t size = 0;
    if (!take_text(&in, &dir) || !take_value(&in, &map.stamp.device) || !take_value(&in, &map.stamp.inode) ||
        !take_value(&in, &map.stamp.modified_ns) || !take_value(&in, &map.count) || !take_value(&in, &size) ||
        size > in.size() || map.count > size / 4)
      return;
    map.block = in.substr(0, size);
    in.remove_prefix(size);
    maps[std::string(dir)] = std::move(map);
  }
  g_handed_over.by_directory = std::move(maps);
}

// The names of a handed-over map, read from its block; false when the
// block does not hold them.
bool read_handed_over_names(HandedOverMap* map) {
  if (map->read) return true;
  std::string_view in = map->block;
  map->names.resize(map->count);
  size_t folded_size = 0;
  for (std::string_view& name : map->names) {
    if (!take_text(&in, &name)) return false;
    folded_size += name.size();
  }
  if (!in.empty()) return false;
  const FoldTable upper = fold_table();
  map->folded.reserve(folded_size);
  for (std::string_view name : map->names)
    for (char c : name) map->folded.push_back(upper[static_cast<unsigned char>(c)]);
  map->read = true;
  return true;
}

std::map<std::string, NameMap>& name_maps() {
  FileSystem* fs = &file_system();
  if (g_name_maps.fs != fs) {
    // The hand-over is of the file system a program starts with.
    if (g_name_maps.fs == nullptr) {
      take_handed_over_maps();
    } else {
      g_handed_over.by_directory.clear();
    }
    g_name_maps.by_directory.clear();
    g_name_maps.fs = fs;
  }
  return g_name_maps.by_directory;
}

// The names of a handed-over map whose upper-case form is `key`, in order.
std::vector<std::string> handed_over_matches(const HandedOverMap& map, const std::string& key) {
  std::vector<std::string> out;
  size_t at = 0;
  for (std::string_view name : map.names) {
    if (name.size() == key.size() && std::memcmp(map.folded.data() + at, key.data(), key.size()) == 0)
      out.emplace_back(name);
    at += name.size();
  }
  return out;
}

// The handed-over map of `dir` if it still stands for the directory as it
// is (stamp), else null; one that no longer does is let go.
HandedOverMap* handed_over_map(const std::string& dir, const DirectoryStamp& stamp) {
  auto it = g_handed_over.by_directory.find(dir);
  if (it == g_handed_over.by_directory.end()) return nullptr;
  if (it->second.stamp == stamp && read_handed_over_names(&it->second)) return &it->second;
  g_handed_over.by_directory.erase(it);
  return nullptr;
}

bool stamp_of(const std::string& dir, DirectoryStamp* stamp) {
  FileInfo info;
  if (!file_system().stat(listing_path(dir), &info).ok() || !info.is_directory) return false;
  *stamp = DirectoryStamp{info.device, info.inode, info.modified_ns};
  return true;
}

// The map of `dir` as the directory stands now; null when it cannot be read.
const NameMap* current_name_map(const std::string& dir) {
  std::map<std::string, NameMap>& maps = name_maps();
  auto it = maps.find(dir);
  // The stamp is taken before the listing, so a change made while it is
  // read shows as a newer stamp next time.
  DirectoryStamp stamp;
  if (!stamp_of(dir, &stamp)) {
    if (it != maps.end()) maps.erase(it);
    return nullptr;
  }
  if (it != maps.end() && it->second.stamp == stamp) return &it->second;
  std::vector<std::string> names;
  const HandedOverMap* handed = it == maps.end() ? handed_over_map(dir, stamp) : nullptr;
  if (handed != nullptr) {
    names.assign(handed->names.begin(), handed->names.end());
  } else if (!file_system().list_directory(listing_path(dir), &names).ok()) {
    if (it != maps.end()) maps.erase(it);
    return nullptr;
  }
  if (it == maps.end()) {
    if (maps.size() >= kMostNameMaps) maps.clear();
    it = maps.emplace(dir, NameMap{}).first;
  }
  if (handed != nullptr) g_handed_over.by_directory.erase(dir);
  NameMap& map = it->second;
  map.stamp = stamp;
  map.names.clear();
  map.names.reserve(names.size());
  const FoldTable upper = fold_table();
  for (std::string& name : names) map.names[folded_by(upper, name)].push_back(std::move(name));
  return &map;
}

// The names of `dir` whose upper-case form is the name's, in order, through
// the hand-over while it holds and is looked in seldom; false when the
// directory's own map must answer.
bool handed_over_look(const std::string& dir, const std::string& name, std::vector<std::string>* matches) {
  if (name_maps().count(dir) != 0 || g_handed_over.by_directory.empty()) return false;
  DirectoryStamp stamp;
  if (!stamp_of(dir, &stamp)) return false;
  HandedOverMap* map = handed_over_map(dir, stamp);
  if (map == nullptr || ++map->looks > kLooksBeforeMap) return false;
  *matches = handed_over_matches(*map, folded(name));
  return true;
}

// The entry of `dir` whose name equals `name` ignoring case, or "".
std::string case_insensitive_entry(const std::string& dir, const std::string& name) {
  std::vector<std::string> matches;
  if (handed_over_look(dir, name, &matches)) return matches.empty() ? std::string() : matches.front();
  const NameMap* map = current_name_map(dir);
  if (map == nullptr) return {};
  auto it = map->names.find(folded(name));
  return it == map->names.end() ? std::string() : it->second.front();
}

// A change of one name in a directory by this process: begun before the
// file system is asked (the map is kept only if the directory is still as
// the map has it), ended after it with what it did to the names.
struct NameChange {
  std::string dir;
  std::string name;
  bool tracked = false;
};

NameChange begin_name_change(const std::string& path) {
  NameChange change;
  split_dir(path, &change.dir, &change.name);
  std::map<std::string, NameMap>& maps = name_maps();
  // A handed-over map that still holds is kept through this process's
  // changes as a map of its own (made without a listing).
  if (auto h = g_handed_over.by_directory.find(change.dir); h != g_handed_over.by_directory.end()) {
    DirectoryStamp stamp;
    if (stamp_of(change.dir, &stamp) && h->second.stamp == stamp) {
      current_name_map(change.dir);
    } else {
      g_handed_over.by_directory.erase(h);
    }
  }
  auto it = maps.find(change.dir);
  if (it == maps.end()) return change;
  DirectoryStamp stamp;
  if (!stamp_of(change.dir, &stamp) || !(stamp == it->second.stamp)) {
    maps.erase(it);
    return change;
  }
  change.tracked = true;
  return change;
}

enum class NameEffect : uint8_t { none, added, removed };

void end_name_change(const NameChange& change, bool done, NameEffect effect) {
  if (!change.tracked) return;
  std::map<std::string, NameMap>& maps = name_maps();
  auto it = maps.find(change.dir);
  if (it == maps.end()) return;
  NameMap& map = it->second;
  DirectoryStamp stamp;
  if (!stamp_of(change.dir, &stamp)) {
    maps.erase(it);
    return;
  }
  if (!done) {
    // Refused: the names are as they were, unless the directory moved.
    if (!(stamp == map.stamp)) maps.erase(it);
    return;
  }
  const std::string key = folded(change.name);
  if (effect == NameEffect::removed) {
    auto names = map.names.find(key);
    if (names != map.names.end()) {
      std::erase(names->second, change.name);
      if (names->second.empty()) map.names.erase(names);
    }
  } else if (effect == NameEffect::added) {
    std::vector<std::string>& names = map.names[key];
    if (std::find(names.begin(), names.end(), change.name) == names.end()) {
      if (!names.empty()) {
        // A second spelling of one name: where it stands in the listing is
        // the directory's to say.
        maps.erase(it);
        return;
      }
      names.push_back(change.name);
    }
  }
  map.stamp = stamp;
}

// --- directory searches ---

// The next name of the search that stands as the search asks (ordinary
// files always, directories when asked for), looked at as it stands now:
// one removed since find-first is skipped.  18 (no more files) at the end,
// when the names are let go.
int find_from(FindData* f) {
  while (f->next_index < f->matches.size()) {
    const std::string& name = f->matches[f->next_index++];
    const FileInfo info = info_of(f->directory + name);
    if (!info.resolves) continue;
    if (info.is_directory ? !(f->search_attributes & kAttrDirectory) : !info.is_regular) continue;
    f->name = name;
    f->size = info.is_directory ? 0 : static_cast<uint32_t>(std::min<uint64_t>(info.size, 0xFFFFFFFF));
    f->attribute = info.is_directory ? kAttrDirectory : kAttrArchive;
    if (info.read_only) f->attribute |= kAttrReadOnly;
    return 0;
  }
  std::vector<std::string>().swap(f->matches);
  f->next_index = 0;
  return 18;  // no more files
}

// The names of the directory that the pattern matches, in byte order.  A
// pattern without wildcards matches the names equal to it ignoring case,
// which the directory's name map gives without a listing.
bool read_matches(FindData* f) {
  std::vector<std::string>& matches = f->matches;
  if (f->pattern.find_first_of("*?") == std::string::npos) {
    if (!handed_over_look(f->directory, f->pattern, &matches)) {
      const NameMap* map = current_name_map(f->directory);
      if (map == nullptr) return false;
      if (auto it = map->names.find(folded(f->pattern)); it != map->names.end()) matches = it->second;
    }
  } else {
    std::vector<std::string> names;
    if (!file_system().list_directory(listing_path(f->directory), &names).ok()) return false;
    for (std::string& name : names)
      if (name != "." && name != ".." && dos_wildcard_match(f->pattern, name)) matches.push_back(std::move(name));
  }
  std::sort(matches.begin(), matches.end());
  return true;
}

bool glob_match(const char* p, const char* n) {
  // Iterative glob with one backtrack point: '*' any run, '?' one character.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' ||
               (*p && std::toupper(static_cast<unsigned char>(*p)) ==
                          std::toupper(static_cast<unsigned char>(*n)))) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

// Opening for writing and creating over a file refuse a read-only one
// (13), for every user, root included; a directory is refused too.
FileResult refuse_open(const std::string& path, bool writing) {
  const FileInfo info = info_of(path);
  if (info.is_directory || (writing && info.read_only)) return dos_failure(kDosErrorAccess);
  return file_value(0);
}

FileResult create_path(std::string_view dos_path, bool exclusive) {
  const std::string path = host_path(dos_path);
  const FileInfo info = info_of(path);
  if (info.read_only) return dos_failure(kDosErrorAccess);
  FileSystem& fs = file_system();
  const NameChange change = begin_name_change(path);
  FileResult r = fs.create(path, exclusive);
  end_name_change(change, r.ok(), info.exists ? NameEffect::none : NameEffect::added);
  if (!r.ok()) return dos_failure_of(r);
  return store_file(fs, static_cast<int32_t>(r.value));
}

// A positioned transfer: the positioning step, then the read or write.
FileResult transfer_at(int16_t handle, int64_t offset, void* buffer, uint32_t count, bool writing,
                       bool move_pointer) {
  Handle* h = handle_of(handle);
  if (!h) {
    FileResult bad = dos_failure(kDosErrorBadHandle);
    bad.at_positioning = true;
    return bad;
  }
  FileResult r;
  if (!move_pointer && !writing) {
    // One call down the file system's layers for both steps.
    r = h->fs->positioned_read(h->file, offset, buffer, count);
  } else {
    if (!move_pointer) {
      FileResult positioned = h->fs->seek(h->file, offset);
      if (!positioned.ok()) {
        FileResult d = dos_failure_of(positioned);
        d.at_positioning = true;
        return d;
      }
    }
    r = writing ? h->fs->write_at(h->file, offset, buffer, count) : h->fs->read_at(h->file, offset, buffer, count);
  }
  if (!r.ok()) return dos_failure_of(r);
  note_work();
  if (move_pointer) h->position = static_cast<uint32_t>(static_cast<uint64_t>(offset) + static_cast<uint64_t>(r.value));
  return r;
}

}  // namespace

std::string host_path(std::string_view dos_path) {
  std::string s = slashed(dos_path);
  if (s.empty()) return s;
  // The common case: the name exists exactly as given.  Then every
  // directory on the way exists exactly too, and the walk below would give
  // back the same text, so one look answers it.  Doubled separators are
  // left to the walk, which drops them.
  if (s.find("//") == std::string::npos && exists_exactly(s)) return s;
  std::string out;
  size_t pos = 0;
  if (s[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool resolving = true;
  while (pos <= s.size()) {
    size_t next = s.find('/', pos);
    if (next == std::string::npos) next = s.size();
    std::string comp = s.substr(pos, next - pos);
    bool last = next == s.size();
    if (!comp.empty()) {
      std::string candidate = out + comp;
      if (resolving && comp != "." && comp != ".." && !exists_exactly(candidate)) {
        std::string match = case_insensitive_entry(out, comp);
        if (!match.empty())
          candidate = out + match;
        else
          resolving = false;
      }
      out = candidate;
      if (!last) out += '/';
    } else if (!last && !out.empty() && out.back() != '/') {
      out += '/';
    }
    if (last) break;
    pos = next + 1;
  }
  return out;
}

FileResult dos_open(std::string_view dos_path, OpenMode mode) {
  const std::string path = host_path(dos_path);
  const bool writing = mode != OpenMode::read;
  FileSystem& fs = file_system();
  FileResult r = fs.open(path, mode);
  if (!r.ok()) {
    if (FileResult refused = refuse_open(path, writing); !refused.ok()) return refused;
    return dos_failure_of(r);
  }
  const int32_t file = static_cast<int32_t>(r.value);
  // One look at the open file answers both refusals, a directory and a
  // read-only file opened for writing (which root could otherwise write),
  // without walking the path again.  Nothing has been written through the
  // file when it is let go again.
  FileInfo info;
  if (!fs.stat_open(file, &info).ok()) info = info_of(path);
  if (info.is_directory || (writing && info.read_only)) {
    fs.close(file);
    return dos_failure(kDosErrorAccess);
  }
  return store_file(fs, file);
}


FileResult dos_close(int16_t handle) {
  Handle* h = handle_of(handle);
  if (!h) return dos_failure(kDosErrorBadHandle);
  const Handle was = *h;
  *h = Handle{};
  FileResult r = was.fs->close(was.file);
  return r.ok() ? file_value(0) : dos_failure_of(r);
}

FileResult dos_seek(int16_t handle, int32_t offset, SeekFrom from) {
  Handle* h = handle_of(handle);
  if (!h) return dos_failure(kDosErrorBadHandle);
  int64_t base = 0;
  if (from == SeekFrom::current) base = h->position;
  if (from == SeekFrom::end) {
    FileResult size = h->fs->size(h->file);
    if (!size.ok()) return dos_failure_of(size);
    base = size.value;
  }
  FileResult r = h->fs->seek(h->file, base + offset);
  if (!r.ok()) return dos_failure_of(r);
  h->position = static_cast<uint32_t>(base + offset);
  return file_value(h->position);
}


FileResult dos_truncate(int16_t handle) {
  Handle* h = handle_of(handle);
  if (!h) return dos_failure(kDosErrorBadHandle);
  FileResult r = h->fs->truncate(h->file, h->position);
  return r.ok() ? file_value(0) : dos_failure_of(r);
}

FileResult dos_commit(int16_t handle) {
  Handle* h = handle_of(handle);
  if (!h) return dos_failure(kDosErrorBadHandle);
  FileResult r = h->fs->sync(h->file);
  return r.ok() ? file_value(0) : dos_failure_of(r);
}

FileResult dos_delete(std::string_view dos_path) {
  const std::string path = host_path(dos_path);
  // A missing name and a directory are refused by the file system itself
  // (2 and 13); the read-only attribute is DOS's own.
  const FileInfo info = info_of(path);
  if (!info.is_link && info.read_only) return dos_failure(kDosErrorAccess);
  const NameChange change = begin_name_change(path);
  FileResult r = file_system().remove(path);
  end_name_change(change, r.ok(), NameEffect::removed);
  return r.ok() ? file_value(0) : dos_failure_of(r);
}

// DOS refuses to rename onto an existing name (17): a leftover temporary
// or kept-aside file may be the only good copy of the data.  The new name
// is resolved as any other, so it meets an existing name in any case, and
// the file system's rename never replaces.
FileResult dos_rename(std::string_view old_path, std::string_view new_path) {
  const std::string from = host_path(old_path);
  const std::string to = host_path(new_path);
  const bool directory = info_of(from).is_directory;
  const NameChange leaving = begin_name_change(from);
  const NameChange arriving = begin_name_change(to);
  FileResult r = file_system().rename(from, to);
  end_name_change(leaving, r.ok(), NameEffect::removed);
  end_name_change(arriving, r.ok(), NameEffect::added);
  // The maps of the directories under a renamed one are kept under their
  // old spelling.
  if (r.ok() && directory) {
    name_maps().clear();
    g_handed_over.by_directory.clear();
  }
  return r.ok() ? file_value(0) : dos_failure_of(r);
}

FileResult dos_mkdir(std::string_view dos_path) {
  std::string path = host_path(dos_path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return dos_failure(kDosErrorNotFound);
  const NameChange change = begin_name_change(path);
  FileResult r = file_system().make_directory(path);
  end_name_change(change, r.ok(), NameEffect::added);
  return r.ok() ? file_value(0) : dos_failure_of(r);
}

FileResult dos_create(std::string_view dos_path) { return create_path(dos_path, false); }
FileResult dos_create_new(std::string_view dos_path) { return create_path(dos_path, true); }

FileResult dos_read(int16_t handle, void* buffer, uint32_t count) {
  Handle* h = handle_of(handle);
  return transfer_at(handle, h ? h->position : 0, buffer, count, false, true);
}

FileResult dos_write(int16_t handle, const void* buffer, uint32_t count) {
  Handle* h = handle_of(handle);
  return transfer_at(handle, h ? h->position : 0, const_cast<void*>(buffer), count, true, true);
}

FileResult dos_read_at(int16_t handle, int32_t offset, void* buffer, uint32_t count) {
  return transfer_at(handle, offset, buffer, count, false, false);
}

FileResult dos_write_at(int16_t handle, int32_t offset, const void* buffer, uint32_t count) {
  return transfer_at(handle, offset, const_cast<void*>(buffer), count, true, false);
}


bool dos_exists(std::string_view dos_path) { return info_of(host_path(dos_path)).resolves; }

bool dos_is_directory(std::string_view dos_path) { return info_of(host_path(dos_path)).is_directory; }

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  std::string p(pattern), n(name);
  if (p == "*.*") p = "*";
  return glob_match(p.c_str(), n.c_str());
}

int dos_find_first(std::string_view dos_pattern, uint8_t attributes, FindData* found) {
  std::string path = slashed(dos_pattern);
  std::string dir, pattern;
  split_dir(path, &dir, &pattern);
  if (!dir.empty()) {
    dir = host_path(dir);
    if (!dir.empty() && dir.back() != '/') dir += '/';
  }
  *found = FindData{};
  found->directory = dir;
  found->pattern = pattern;
  found->search_attributes = attributes;
  if (!read_matches(found)) return kDosErrorNotFound;
  int r = find_from(found);
  if (r == 18) r = kDosErrorNotFound;  // DOS: no match at all is "file not found"
  return r;
}

int dos_find_next(FindData* found) { return find_from(found); }

int dos_open_handle_count() {
  return static_cast<int>(std::count_if(g_handles.begin(), g_handles.end(), [](const Handle& h) { return h.fs != nullptr; }));
}

void dos_close_all() {
  for (Handle& h : g_handles) {
    if (h.fs != nullptr) h.fs->close(h.file);
    h = Handle{};
  }
}

bool name_maps_looked_at() { return g_name_maps.fs != nullptr || g_handed_over.taken; }

// The hand-over bytes of the name maps (see the hand-over above): this
// process's maps and those handed to it that still stand unused.
std::string name_maps_for_next_program() {
  name_maps();
  std::string out(kHandOverMark);
  auto put_value = [&out](const auto& value) {
    const size_t at = out.size();
    out.resize(at + sizeof value);
    std::memcpy(out.data() + at, &value, sizeof value);
  };
  auto put_text = [&](std::string_view text) {
    put_value(static_cast<uint32_t>(text.size()));
    out.append(text);
  };
  // The header of a directory; the size of its names is filled in after them.
  auto put_header = [&](const std::string& dir, const DirectoryStamp& stamp, uint32_t count) {
    put_text(dir);
    put_value(stamp.device);
    put_value(stamp.inode);
    put_value(stamp.modified_ns);
    put_value(count);
    put_value(uint64_t{0});
    return out.size();
  };
  auto put_size = [&](size_t names_at) {
    const uint64_t size = out.size() - names_at;
    std::memcpy(out.data() + names_at - sizeof size, &size, sizeof size);
  };
  for (const auto& [dir, map] : g_name_maps.by_directory) {
    if (out.size() > kMostHandOverBytes) break;
    uint32_t count = 0;
    for (const auto& entry : map.names) count += static_cast<uint32_t>(entry.second.size());
    const size_t names_at = put_header(dir, map.stamp, count);
    for (const auto& entry : map.names)
      for (const std::string& name : entry.second) put_text(name);
    put_size(names_at);
  }
  for (const auto& [dir, map] : g_handed_over.by_directory) {
    if (out.size() > kMostHandOverBytes) break;
    if (g_name_maps.by_directory.count(dir) != 0) continue;
    const size_t names_at = put_header(dir, map.stamp, map.count);
    out.append(map.block);
    put_size(names_at);
  }
  if (out.size() == kHandOverMark.size() || out.size() > kMostHandOverBytes) return {};
  return out;
}

}  // namespace host
