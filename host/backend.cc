// The selected back end; headless until a program takes the terminal.
#include "host/backend.h"

#include "host/headless.h"

namespace host {

namespace {
Backend g_backend{};
bool g_selected = false;
uint64_t g_work = 0;
}  // namespace

void note_work() { ++g_work; }
uint64_t work_done() { return g_work; }

const Backend& backend() {
  if (!g_selected) start_headless();
  return g_backend;
}

void set_backend(const Backend& b) {
  g_backend = b;
  g_selected = true;
}

}  // namespace host
