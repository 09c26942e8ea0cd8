// The selected back end; headless until a program takes the terminal.
#include "host/backend.h"

#include "host/headless.h"

namespace host {

namespace {
Backend g_backend{};
bool g_selected = false;
}  // namespace

const Backend& backend() {
  if (!g_selected) start_headless();
  return g_backend;
}

void set_backend(const Backend& b) {
  g_backend = b;
  g_selected = true;
}

}  // namespace host
