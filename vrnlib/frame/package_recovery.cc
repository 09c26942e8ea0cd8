// Playing back a journal left by a program that died, at program start.
#include "vrnlib/frame/package_recovery.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/program.h"
#include "vrnlib/base/durability_setting.h"
#include "vrnlib/base/package_change.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn {

namespace {

constexpr char kPressAnyKey[] = "Press any key to continue";

int16_t centred_column(const char* text) {
  const auto length = static_cast<int>(std::strlen(text));
  return static_cast<int16_t>(length >= 72 ? 4 : (80 - length) / 2);
}

// The box of a refused journal, in the fixed colours of the file error
// box; the same words go to standard error, where they stay.
void show_journal_refusal(const host::RecoveryReport& report) {
  const std::string reason = report.message.empty() ? "it could not be played back" : report.message;
  // The reason on two lines of the box at most.
  std::string first = reason.substr(0, 70), second;
  if (reason.size() > 70) {
    const size_t space = first.rfind(' ');
    const size_t cut = space == std::string::npos || space < 40 ? 70 : space + 1;
    first = reason.substr(0, cut);
    second = reason.substr(cut, 70);
  }
  const char* lines[] = {
      "The package journal VRNPKG.JNL was left by a program that stopped,",
      "and it cannot be played back:",
      first.c_str(),
      second.c_str(),
      "Nothing was changed. Copy this package directory somewhere safe, then",
      "restore it from a backup, or delete VRNPKG.JNL and run Check and Repair.",
  };
  SavedArea area = save_area(6, 2, 17, 77);
  open_window(2, 6, 77, 17, 4, 0, 7, 0, " PACKAGE JOURNAL ");
  constexpr ColourPair kText{7, 0};
  scroll_window(0, kText.foreground, kText.background, 7, 3, 16, 76, 0);
  int16_t row = 8;
  for (const char* line : lines) write_text_at(row++, centred_column(line), kText, line);
  write_text_at(15, centred_column(kPressAnyKey), kText, kPressAnyKey);
  uint16_t key = 0;
  read_key(&key);
  restore_area(&area);
  host::write_stderr("The package journal VRNPKG.JNL cannot be played back: " + reason +
                     "\nCopy this package directory somewhere safe, then restore your files from a backup,"
                     " or delete VRNPKG.JNL and run Check and Repair from the menu.\n");
}

}  // namespace

const char* recovery_note(host::RecoveryReport::Outcome outcome) {
  using Outcome = host::RecoveryReport::Outcome;
  if (outcome == Outcome::none || outcome == Outcome::refused || outcome == Outcome::failed) return nullptr;
  return outcome == Outcome::removed ? kRecoveryDroppedNote : kRecoveryPlayedNote;
}

host::RecoveryReport recover_package_journal() {
  using Outcome = host::RecoveryReport::Outcome;
  host::RecoveryReport report;
  const std::string journal = package_journal_path();
  const std::vector<std::string> directories = package_data_directories();
  if (host::ChangeFileSystem* layer = host::selected_change_file_system(); layer != nullptr) {
    layer->recover_change(journal, directories, &report);
  } else {
    host::recover_change(host::file_system(), journal, directories, &report);
  }
  if (report.outcome == Outcome::refused || report.outcome == Outcome::failed) return report;
  // The journals of changes kept within one data directory.
  for (const char* path : {settings.ticker_data_path, settings.market_data_path}) {
    host::RecoveryReport one;
    const std::string directory_journal = host::host_path(std::string(path) + kDirectoryJournalName);
    if (host::ChangeFileSystem* layer = host::selected_change_file_system(); layer != nullptr) {
      layer->recover_change(directory_journal, &one);
    } else {
      host::recover_change(host::file_system(), directory_journal, &one);
    }
    const bool bad = one.outcome == Outcome::refused || one.outcome == Outcome::failed;
    if (bad || (report.outcome == Outcome::none && one.outcome != Outcome::none)) report = one;
    if (bad) break;
  }
  return report;
}

bool settle_package_journal() {
  load_settings();
  apply_durability_setting();
  const host::RecoveryReport report = recover_package_journal();
  using Outcome = host::RecoveryReport::Outcome;
  if (report.outcome == Outcome::refused || report.outcome == Outcome::failed) {
    show_journal_refusal(report);
    return false;
  }
  show_at_next_key_wait(recovery_note(report.outcome), settings.notice_colours);
  return true;
}

}  // namespace vrn
