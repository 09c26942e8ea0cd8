// VRNMOD2, the price entry module: its function table, help
// file and reply form.
#pragma once

#include "vrnlib/frame/module_main.h"

namespace vrnmod2 {

const vrn::ModuleConstants& module_constants();

}  // namespace vrnmod2
