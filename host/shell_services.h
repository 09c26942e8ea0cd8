// Services of the host that only the package shell and its package
// initializer use: the current directory (DOS 3Bh), absolute paths of the
// built programs, symbolic links from a package directory to them, and the
// environment, which is passed on through every program replacement and so
// carries the shell's launch key from one shell process to the next.
#pragma once

#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/file_result.h"

namespace host {

// The machine's local date and time, for the package initializer, which
// runs on the headless back end (no terminal) but dates a new package by
// the real calendar.
DateTime local_date_time();

// 3Bh: changes the current directory (2 when it is missing).
FileResult change_directory(std::string_view dos_path);
// The host path of a file as an absolute path with links resolved; empty
// when it does not exist.
std::string absolute_path(std::string_view host_file_path);
// A host path made absolute against the current directory as it stands,
// whether or not the file exists yet (an output file to be made, an input
// file a later message names); empty only when the current directory
// cannot be had.
std::string path_from_current(std::string_view host_file_path);
// Makes `dos_link` a symbolic link to `target` (a host path), replacing a
// link that is there.
FileResult make_link(std::string_view target, std::string_view dos_link);
// True when `dos_path` names a symbolic link (dangling or not); false for
// a file or directory of its own and for nothing at all.
bool is_link(std::string_view dos_path);
// The value of an environment variable; empty when it is not set.
std::string environment_value(const char* name);
void set_environment_value(const char* name, std::string_view value);

}  // namespace host
