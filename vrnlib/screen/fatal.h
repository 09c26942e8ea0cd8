// The orderly end after a failed allocation, and the Esc poll of long
// operations.
#pragma once

namespace vrn {

[[noreturn]] void fatal_memory_exit();
// True when a key was waiting and it is Esc; a waiting key is consumed.
bool escape_pressed();

}  // namespace vrn
