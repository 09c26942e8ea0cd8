// The shell's Settings screen: the parameter form over the fifteen text
// items of "QORPARMS.IDX", and the package's durability setting (VRN.CFG,
// vrnlib/base/durability_setting.h) after them.  Enter on the display type
// or on the durability item, or Ctrl-End, checks and saves; Esc leaves
// without saving.  Only items whose text changed are written, so every
// other byte of the file stays as it was.
#pragma once

#include <cstdint>

#include "host/change_journal.h"

namespace vrn::shell {

// The first item that fails its check, with the message to show; row -1
// when all pass.  Paths that do not exist are created here.
struct SettingsCheck {
  int row = -1;
  const char* message = "";
};
SettingsCheck check_parameter_items(char* const* items);

// Writes the items that differ from `shown` into the record.
void put_parameter_items(uint8_t* record, const char* const* items, const char* const* shown);

// The level a durability item's text names (POWER or PROCESS, in any
// case); false for any other text.
bool durability_of_item(const char* text, host::Durability* durability);

// Runs the screen; true when the file was written.
bool run_settings_screen();

}  // namespace vrn::shell
