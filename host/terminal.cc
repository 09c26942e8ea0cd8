// Placeholder until the ncursesw back end lands: no terminal available.
#include "host/terminal.h"

namespace host {
bool start_terminal() { return false; }
}  // namespace host
