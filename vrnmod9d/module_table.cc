// The function codes of VRNMOD9D.  Entries without a function run nothing
// until that function is built.  Its reply carries the request letter and
// the code only.
#include "vrnmod9d/module_table.h"

#include "vrnmod9d/chart_screens.h"

namespace vrnmod9d {

namespace {
constexpr vrn::FunctionEntry kFunctions[] = {
    {384, choose_ticker_chart_indicators},  // ticker chart indicators
    {400, choose_market_chart_indicators},  // market chart indicators
};
constexpr vrn::ModuleConstants kModule{kFunctions, "VRNMOD9D.MSG",
                                       vrn::ReplyForm::request_and_code};
}  // namespace

const vrn::ModuleConstants& module_constants() { return kModule; }

}  // namespace vrnmod9d
