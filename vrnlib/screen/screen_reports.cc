// The screen layer's side of the reports made by the layers below it: the
// file error box shows every file error report, the message line every
// file note (file_note_line.h), and the fatal memory notice ends the
// module when the heap wrappers cannot have memory.  They go in before
// main runs, so every program and test that links the
// package library shows them from its first step on; this file is linked
// into each executable as an object of its own, never left out of an
// archive for want of a reference.
#include "vrnlib/base/file_errors.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/screen/fatal.h"
#include "vrnlib/screen/file_error_box.h"
#include "vrnlib/screen/file_note_line.h"

namespace vrn {

namespace {

bool install_screen_reports() {
  set_file_error_reporter(&show_file_error_box);
  set_file_note_reporter(&show_file_note_line);
  set_memory_exhausted_exit(&fatal_memory_exit);
  return true;
}

[[maybe_unused]] const bool g_screen_reports_installed = install_screen_reports();

}  // namespace

}  // namespace vrn
