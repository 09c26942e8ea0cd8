// Entering a package for a data subcommand; see package_access.h.
#include "data_io/package_access.h"

#include <cstdio>

#include "host/dos_files.h"
#include "host/headless.h"
#include "host/shell_services.h"
#include "vrnlib/base/durability_setting.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/package_recovery.h"

namespace vrn::data_io {

void start_tool_machine() {
  host::start_headless();
  host::set_clock(host::local_date_time());
}

bool open_package(const std::string& directory, const char* program, host::LockKind kind,
                  PackageLock* lock, std::string* message) {
  if (!directory.empty() && !host::change_directory(directory).ok()) {
    *message = "cannot enter " + directory;
    return false;
  }
  if (const ParameterFileState state = parameter_file_state(); state != ParameterFileState::record) {
    *message = std::string("no package here (QORPARMS.IDX is ") +
               (state == ParameterFileState::missing ? "missing" : "empty") + "); make one with: vrn init DIR";
    return false;
  }
  if (take_package_lock(host::file_system(), "", kind, this_process_holder(program), lock) != LockState::held) {
    *message = lock_refusal_text(*lock);
    return false;
  }
  if (load_settings() != 0) {
    release_package_lock(lock);
    *message = "cannot read QORPARMS.IDX";
    return false;
  }
  // A change left by a program that died is played back first, as every
  // program of the package does at its start.  A reader (shared lock) may
  // share the package with other readers and leaves that to a writer; it
  // does not read files that are half changed either.
  if (kind == host::LockKind::shared) {
    for (const std::string& journal :
         {std::string(kPackageJournalName), std::string(settings.ticker_data_path) + kDirectoryJournalName,
          std::string(settings.market_data_path) + kDirectoryJournalName}) {
      if (!host::dos_exists(journal)) continue;
      release_package_lock(lock);
      *message = "a change left unfinished by a program that stopped (" + journal +
                 ") is still to be played back; start the package's menu (VRN.EXE) first";
      return false;
    }
    return true;
  }
  apply_durability_setting();
  const host::RecoveryReport recovery = recover_package_journal();
  using Outcome = host::RecoveryReport::Outcome;
  if (recovery.outcome == Outcome::refused || recovery.outcome == Outcome::failed) {
    release_package_lock(lock);
    *message = "a journal left by a program that stopped could not be played back: " + recovery.message +
               "; start the package's menu (VRN.EXE) to see what to do";
    return false;
  }
  if (const char* note = recovery_note(recovery.outcome); note != nullptr) std::fprintf(stderr, "%s\n", note);
  return true;
}

bool read_whole_file(const char* path, std::vector<uint8_t>* bytes) {
  const int16_t handle = host::dos_open(path, host::OpenMode::read).handle();
  if (handle < 5) return false;
  uint8_t chunk[8192];
  bool ok = true;
  for (;;) {
    const host::FileResult r = host::dos_read(handle, chunk, sizeof chunk);
    if (!r.ok()) {
      ok = false;
      break;
    }
    if (r.count() <= 0) break;
    bytes->insert(bytes->end(), chunk, chunk + r.count());
  }
  host::dos_close(handle);
  return ok;
}

bool option_value(int argc, char** argv, int* i, std::string* value) {
  if (*i + 1 >= argc) return false;
  *value = argv[++*i];
  return true;
}

}  // namespace vrn::data_io

#include "vrnlib/base/settings.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/iso_date.h"

namespace vrn::data_io {

bool parse_any_date(const std::string& raw, int32_t* day) {
  size_t b = 0, e = raw.size();
  while (b < e && raw[b] == ' ') ++b;
  while (e > b && raw[e - 1] == ' ') --e;
  const std::string text = raw.substr(b, e - b);
  if (parse_iso_date(text.data(), text.size(), day)) return true;
  int32_t parts[3] = {};
  size_t at = 0;
  for (int p = 0; p < 3; ++p) {
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 4) parts[p] = parts[p] * 10 + (text[at++] - '0');
    if (at == start) return false;
    if (p < 2) {
      if (at >= text.size() || (text[at] >= '0' && text[at] <= '9')) return false;
      ++at;
    }
  }
  if (at != text.size()) return false;
  int32_t y = 0, m = 0, d = 0;
  const char* order = settings.date_order[0] != '\0' ? settings.date_order : "MDY/";
  for (int p = 0; p < 3; ++p) {
    switch (order[p]) {
      case 'M': m = parts[p]; break;
      case 'D': d = parts[p]; break;
      default: y = parts[p]; break;
    }
  }
  return day_of_civil_date(windowed_year(y), m, d, day);
}

}  // namespace vrn::data_io
