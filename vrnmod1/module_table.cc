// The function codes of VRNMOD1.  Entries without a function run nothing
// until that function is built.
#include "vrnmod1/module_table.h"

#include "vrnmod1/account_list_rules.h"
#include "vrnmod1/ticker_list_rules.h"

#include "vrnmod1/housekeeping.h"

namespace vrnmod1 {

namespace {

// The master ticker list starts once a list kept aside by an Include New
// Data Files run that did not finish has been restored, deleted or left
// as the user chose, before the list in use is opened.
void start_master_ticker_list() {
  settle_leftover_list();
  master_ticker_list();
}

constexpr vrn::FunctionEntry kFunctions[] = {
    {528, start_master_ticker_list},  // Master Ticker List
    {608, include_new_data_files},  // Include New Data Files
    {1040, account_list},  // Account List
};
constexpr vrn::ModuleConstants kModule{kFunctions, "VRNMOD1.MSG", vrn::ReplyForm::code_and_zero};
}  // namespace

const vrn::ModuleConstants& module_constants() { return kModule; }

}  // namespace vrnmod1
