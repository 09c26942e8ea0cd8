// The result of a file operation: its value and its error number together.
// value holds what the operation gives back (a handle, a byte count, a size,
// a position); error is 0 on success, else the error number.  The file
// system below the DOS services speaks errno numbers; the DOS services give
// DOS error numbers (on Linux the same values for 2, 9, 13, 17, 22, 24, 28).
#pragma once

#include <cstdint>

namespace host {

struct FileResult {
  int64_t value = 0;
  int error = 0;
  // The failure came at the positioning step of a positioned transfer,
  // before any byte moved (so a caller can tell a seek failure from a read
  // or write failure).
  bool at_positioning = false;

  bool ok() const { return error == 0; }
  // The value as a DOS handle or byte count, -1 on failure (as the DOS
  // calls give them).
  int16_t handle() const { return ok() ? static_cast<int16_t>(value) : -1; }
  int32_t count() const { return ok() ? static_cast<int32_t>(value) : -1; }
};

inline FileResult file_value(int64_t value) { return FileResult{value, 0, false}; }
inline FileResult file_error(int error) { return FileResult{-1, error, false}; }

}  // namespace host
