// `vrn chart SYMBOL|market --values [--weekly] [-o FILE]`: the numbers a
// chart draws as CSV.  Reads the package under the shared lock.
#pragma once

namespace vrn::charts {

int run_chart_command(int argc, char** argv);

extern const char* const kChartHelp;

}  // namespace vrn::charts
