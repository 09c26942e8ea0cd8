// Program replacement by exec, process end, standard output.
#include "host/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/backend.h"
#include "host/cached_file_system.h"
#include "host/change_file_system.h"
#include "host/dos_files.h"
#include "host/faults.h"
#include "host/headless.h"
#include "host/name_map_handover.h"
#include "host/timing_notes.h"

extern char** environ;

namespace host {

namespace {
std::string g_program_path;

int dos_error_of_exec(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return 2;
    case EMFILE:
    case ENFILE: return 24;
    case ENOMEM:
    case E2BIG: return 12;
    default: return 8;  // not an executable program
  }
}
}  // namespace

int headless_replace_program(std::string_view program, std::string_view launch_line);

namespace {
// No journal outlives a program that ends or hands over normally: the next
// program finds the files as they are, with nothing to recover.
void checkpoint_changes() {
  ChangeFileSystem* selected = selected_change_file_system();
  if (selected != nullptr) selected->checkpoint_all();
  if (selected != &default_change_file_system()) default_change_file_system().checkpoint_all();
}
}  // namespace

int replace_program(std::string_view program, std::string_view launch_line) {
  if (fault_fires(FaultKind::exec)) return 8;
  checkpoint_changes();
  // No parked file goes on into the next program.
  release_cached_files();
  if (backend().headless) return headless_replace_program(program, launch_line);
  // Only the current directory is searched, as DOS exec does with a plain name.
  std::string path = host_path(program);
  if (path.empty() || !dos_exists(program)) return 2;
  if (path.find('/') == std::string::npos) path = "./" + path;
  std::string line(launch_line);
  char* argv[] = {path.data(), line.data(), nullptr};
  // The next program finds the names of the directories this one (or,
  // when it looked in none, the one before) looked in.
  const int name_maps = name_maps_looked_at() ? hand_over_name_bytes(name_maps_for_next_program()) : -1;
  backend().suspend();
  note_timing(TimingEvent::exec);
  ::execve(path.c_str(), argv, environ);
  int e = errno;
  if (name_maps >= 0) withdraw_name_bytes(name_maps);
  backend().resume();
  return dos_error_of_exec(e);
}

void exit_program(int code) {
  backend().suspend();
  if (!backend().headless) note_timing(TimingEvent::exit);
  dos_close_all();
  checkpoint_changes();
  release_cached_files();
  std::exit(code);
}

void set_program_path(std::string_view path) { g_program_path = std::string(path); }
const std::string& program_path() { return g_program_path; }

void write_stdout(std::string_view text) { backend().write_out(1, text); }
void write_stderr(std::string_view text) { backend().write_out(2, text); }

}  // namespace host
