// The function codes of VRNMOD2.  Entries without a function run nothing
// until that function is built.
#include "vrnmod2/module_table.h"

#include "vrnmod2/market_data_screen.h"
#include "vrnmod2/ticker_data_screen.h"

namespace vrnmod2 {

namespace {
constexpr vrn::FunctionEntry kFunctions[] = {
    {577, ticker_data_maintenance},  // ticker data maintenance
    {578, market_data_maintenance},  // market data maintenance
};
constexpr vrn::ModuleConstants kModule{kFunctions, "VRNMOD2.MSG", vrn::ReplyForm::code_and_zero};
}  // namespace

const vrn::ModuleConstants& module_constants() { return kModule; }

}  // namespace vrnmod2
