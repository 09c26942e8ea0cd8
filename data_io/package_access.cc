// Entering a package for a data subcommand; see package_access.h.
#include "data_io/package_access.h"

#include "host/dos_files.h"
#include "host/headless.h"
#include "host/shell_services.h"
#include "vrnlib/frame/load_settings.h"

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
  return true;
}

bool option_value(int argc, char** argv, int* i, std::string* value) {
  if (*i + 1 >= argc) return false;
  *value = argv[++*i];
  return true;
}

}  // namespace vrn::data_io
