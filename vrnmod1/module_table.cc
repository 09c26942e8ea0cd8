// The function codes of VRNMOD1.  Entries without a function run nothing
// until that function is built.
#include "vrnmod1/module_table.h"

namespace vrnmod1 {

namespace {
constexpr vrn::FunctionEntry kFunctions[] = {
    {528, nullptr},   // Master Ticker List
    {608, nullptr},   // Include New Data Files
    {1040, nullptr},  // Account List
};
constexpr vrn::ModuleConstants kModule{kFunctions, "VRNMOD1.MSG", vrn::ReplyForm::code_and_zero};
}  // namespace

const vrn::ModuleConstants& module_constants() { return kModule; }

}  // namespace vrnmod1
