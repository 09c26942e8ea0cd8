// The host's own file system: each operation is the matching POSIX call on
// the path as given, file numbers are file descriptors (closed on exec, unless
// keep_across_exec says otherwise for one).
#pragma once

#include "host/file_system.h"

namespace host {

// The one instance (it holds no state of its own).
FileSystem& posix_file_system();

}  // namespace host
