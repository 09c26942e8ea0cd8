// The function codes of VRNMOD1.  Entries without a function run nothing
// until that function is built.
#include "vrnmod1/module_table.h"

#include "vrnmod1/account_list_rules.h"
#include "vrnmod1/ticker_list_rules.h"

#include "vrnmod1/housekeeping.h"

namespace vrnmod1 {

namespace {
constexpr vrn::FunctionEntry kFunctions[] = {
    {528, master_ticker_list},  // Master Ticker List
    {608, include_new_data_files},  // Include New Data Files
    {1040, account_list},  // Account List
};
constexpr vrn::ModuleConstants kModule{kFunctions, "VRNMOD1.MSG", vrn::ReplyForm::code_and_zero};
}  // namespace

const vrn::ModuleConstants& module_constants() { return kModule; }

}  // namespace vrnmod1
