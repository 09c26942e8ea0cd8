// `vrn chart`; see chart_command.h.
#include "charts/chart_command.h"

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "charts/chart_data.h"
#include "charts/chart_page.h"
#include "charts/chart_values.h"
#include "data_io/package_access.h"
#include "host/shell_services.h"

namespace vrn::charts {

const char* const kChartHelp =
    "usage: vrn chart SYMBOL --values [--weekly] [--against INDEX] [--group GROUP] [-o FILE] [-C DIR]\n"
    "       vrn chart market --values [-o FILE] [-C DIR]\n"
    "       vrn chart SYMBOL --pdf FILE [--against INDEX] [--group GROUP] [-C DIR]\n"
    "       vrn chart market --pdf FILE [-C DIR]\n"
    "Writes the numbers a chart draws as CSV (RFC 4180, CRLF line ends), one row per\n"
    "bar: Date,Open,High,Low,Close,Volume and one column per indicator line, named by\n"
    "the indicator and its parameters (sma_20, macd_12_26, macd_signal_9, rsi_14,\n"
    "adx_14, obv, ...); an indicator not defined yet on a bar is left empty.\n"
    "  --weekly        one bar per week of trading days (holidays left out)\n"
    "  --against INDEX adds rel_strength, the close over the close of INDEX, and\n"
    "                  index_close, the close of INDEX on the same days\n"
    "  --group GROUP   adds rel_strength_group and group_close, the same for the\n"
    "                  group or sector GROUP\n"
    "  market          the breadth figures of MKTDATA.DAT and the market indicators\n"
    "                  (ad_line, mcclellan_19_39, summation_19_39,\n"
    "                  high_low_index_10, updown_volume, trin)\n"
    "--pdf FILE writes the printed chart, one landscape letter page: the bars of the\n"
    "period chosen for the printed chart (DTICKER.CTR or WTICKER.CTR; for market,\n"
    "DMARKET.CTR or WMARKET.CTR and the index chosen there) with volume and one\n"
    "panel per chosen indicator; an indicator not computed says \"not drawn\".\n"
    "Takes the package lock shared: other readers may run, no writer.\n"
    "Exit codes: 0 written, 2 could not (no package, lock held, file unreadable).\n";

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "vrn chart: %s\n", message.c_str());
  return data_io::kExitFailed;
}

bool chart_csv(const std::string& symbol, bool weekly, const std::string& against, const std::string& group_name,
               std::string* csv, std::string* message) {
  if (symbol == "market" || symbol == "MARKET") {
    std::vector<BreadthDay> days;
    if (!load_breadth_days(&days)) {
      *message = "cannot read the market data file";
      return false;
    }
    *csv = market_values_csv(days, market_lines(days));
    return true;
  }
  std::vector<Bar> bars, index, group;
  char storage = 'D', index_storage = 'D', group_storage = 'D';
  for (auto [name, out, type] : {std::tuple{&symbol, &bars, &storage}, std::tuple{&against, &index, &index_storage},
                                 std::tuple{&group_name, &group, &group_storage}}) {
    if (name->empty()) continue;
    const int loaded = load_ticker_bars(name->c_str(), out, type);
    if (loaded != 0) {
      *message = (loaded < 0 ? "no ticker data file for " : "cannot read the ticker data file of ") + *name;
      return false;
    }
    if (weekly) *out = weekly_bars(*out);
  }
  *csv = ticker_values_csv(bars, storage, ticker_lines(bars, index, group));
  return true;
}

// The printed chart's PDF.
bool chart_pdf(const std::string& symbol, const std::string& against, const std::string& group, std::string* pdf,
               std::string* message) {
  PrintedChart chart;
  if (!load_printed_chart(symbol, against, group, &chart, message)) return false;
  *pdf = chart_page_pdf(chart);
  return true;
}

}  // namespace

int run_chart_command(int argc, char** argv) {
  std::string symbol, output, directory, against, group, pdf_path;
  bool values = false, weekly = false, bad = false;
  for (int i = 1; i < argc && !bad; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kChartHelp, stdout);
      return data_io::kExitClean;
    } else if (a == "--values") {
      values = true;
    } else if (a == "--weekly") {
      weekly = true;
    } else if (a == "-o" || a == "-C" || a == "--against" || a == "--group" || a == "--pdf") {
      std::string value;
      if (!data_io::option_value(argc, argv, &i, &value)) bad = true;
      (a == "-o" ? output : a == "-C" ? directory : a == "--group" ? group : a == "--pdf" ? pdf_path : against) = value;
    } else if (!a.empty() && a[0] != '-' && symbol.empty()) {
      symbol = a;
    } else {
      bad = true;
    }
  }
  const bool pdf = !pdf_path.empty();
  if (bad || symbol.empty() || values == pdf || (pdf && (weekly || !output.empty()))) {
    std::fputs("vrn chart: give SYMBOL or market and --values or --pdf FILE; vrn chart --help tells more\n", stderr);
    return data_io::kExitFailed;
  }
  data_io::start_tool_machine();
  if (pdf) output = pdf_path;
  // Taken before the package directory becomes the current one; the file
  // need not exist yet.
  if (!output.empty()) output = host::path_from_current(output);
  PackageLock lock;
  std::string message;
  if (!data_io::open_package(directory, "vrn chart", host::LockKind::shared, &lock, &message)) return fail(message);
  std::string csv;
  const bool ok = pdf ? chart_pdf(symbol, against, group, &csv, &message)
                      : chart_csv(symbol, weekly, against, group, &csv, &message);
  release_package_lock(&lock);
  if (!ok) return fail(message);
  std::FILE* out = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
  const bool written = out != nullptr && std::fwrite(csv.data(), 1, csv.size(), out) == csv.size();
  const bool closed = out == nullptr || out == stdout || std::fclose(out) == 0;
  if (!written || !closed) return fail("cannot write " + output);
  return data_io::kExitClean;
}

}  // namespace vrn::charts
