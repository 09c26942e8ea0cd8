// VRNMOD1, the securities and accounts module: its function table, help
// file and reply form.
#pragma once

#include "vrnlib/frame/module_main.h"

namespace vrnmod1 {

const vrn::ModuleConstants& module_constants();

}  // namespace vrnmod1
