// VRNMOD9D, the chart selection module: its function table, help
// file and reply form.
#pragma once

#include "vrnlib/frame/module_main.h"

namespace vrnmod9d {

const vrn::ModuleConstants& module_constants();

}  // namespace vrnmod9d
