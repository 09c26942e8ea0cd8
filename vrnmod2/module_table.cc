// The function codes of VRNMOD2.  Entries without a function run nothing
// until that function is built.
#include "vrnmod2/module_table.h"

namespace vrnmod2 {

namespace {
constexpr vrn::FunctionEntry kFunctions[] = {
    {577, nullptr},  // ticker data maintenance
    {578, nullptr},  // market data maintenance
};
constexpr vrn::ModuleConstants kModule{kFunctions, "VRNMOD2.MSG", vrn::ReplyForm::code_and_zero};
}  // namespace

const vrn::ModuleConstants& module_constants() { return kModule; }

}  // namespace vrnmod2
