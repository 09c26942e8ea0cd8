// One change of the package's files through the process's change layer.
#include "vrnlib/base/package_change.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/change_file_system.h"
#include "host/change_journal.h"
#include "host/dos_files.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"

namespace vrn {

namespace {

std::function<void()>& change_observer() {
  static std::function<void()> observer;
  return observer;
}

// The host directory a data path names ("" for the package directory).
std::string data_directory(const char* dos_path) {
  return host::path_directory(host::host_path(std::string(dos_path) + kPackageJournalName));
}

// Lets the open change take the data directories too.
bool allow_data_directories(host::ChangeFileSystem& layer, const std::vector<std::string>& directories) {
  for (const std::string& directory : directories)
    if (!layer.allow_directory(directory).ok()) return false;
  return true;
}

}  // namespace

std::string package_journal_path() { return host::host_path(kPackageJournalName); }

std::vector<std::string> package_data_directories() {
  const std::string package = host::path_directory(package_journal_path());
  std::vector<std::string> directories;
  for (const char* path : {settings.market_data_path, settings.ticker_data_path,
                           settings.option_data_path, settings.group_sector_data_path,
                           settings.profit_manager_data_path, settings.report_files_path}) {
    const std::string directory = data_directory(path);
    if (directory == package) continue;
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
      directories.push_back(directory);
  }
  return directories;
}

PackageChange::~PackageChange() {
  if (open_) abandon();
}

bool PackageChange::begin() {
  if (open_) return true;
  host::ChangeFileSystem* layer = host::selected_change_file_system();
  if (layer == nullptr) return false;
  const bool outermost = !layer->in_change();
  if (!layer->begin_change(package_journal_path(), host::change_durability()).ok()) return false;
  // A data directory the change cannot take (one outside the package
  // directory): the operation writes its files straight, as before.
  if (outermost && !allow_data_directories(*layer, package_data_directories())) {
    layer->abandon_change();
    return false;
  }
  open_ = true;
  return true;
}

int PackageChange::commit() {
  if (!open_) return 0;
  open_ = false;
  host::ChangeFileSystem* layer = host::selected_change_file_system();
  if (layer == nullptr) return EBADF;
  const host::FileResult landed = layer->commit_change();
  // Value 2: the change landed and only what follows it (the journal's
  // removal, a checkpoint) failed; the change stands.
  if (landed.ok() || landed.value == 2) {
    if (!layer->in_change() && change_observer()) change_observer()();
    return 0;
  }
  // Value 1: the change is in the journal but its files could not all be
  // written; played back now it stands, as the next start would make it.
  // Only when that fails too is it a failure (the next start tries again).
  if (landed.value == 1) {
    host::RecoveryReport report;
    if (layer->recover_change(package_journal_path(), package_data_directories(), &report).ok() &&
        report.outcome != host::RecoveryReport::Outcome::removed) {
      if (change_observer()) change_observer()();
      return 0;
    }
  }
  return landed.error != 0 ? landed.error : EIO;
}

void PackageChange::abandon() {
  if (!open_) return;
  open_ = false;
  if (host::ChangeFileSystem* layer = host::selected_change_file_system(); layer != nullptr)
    layer->abandon_change();
}

void set_package_change_observer(std::function<void()> observer) { change_observer() = std::move(observer); }

void report_change_failure(int error, const char* title) {
  report_file_error(error == ENOSPC ? kReportDiskFull : kReportWrite, title);
}

}  // namespace vrn
