// `vrn export prices|tickers|market`: a package's data as CSV (RFC 4180,
// header line, ISO 8601 dates, prices as exact decimals of their storage
// type), one row per stored trading day.  The files read back with
// `vrn import` to the same bytes.
#pragma once

#include <string>
#include <vector>

namespace vrn::data_io {

struct ExportOptions {
  std::string what;  // "prices", "tickers" or "market"
  std::vector<std::string> symbols;
  bool all = false;
  int32_t from = -32768;
  int32_t to = 32767;
};

// The CSV text of the package in the current directory (settings loaded).
// False, with a message, when a file could not be read or a symbol is not
// in the package.
bool export_csv(const ExportOptions& options, std::string* csv, std::string* message);

// The columns of `vrn export market`.
extern const char* const kMarketColumnNames[11];

int run_export_command(int argc, char** argv);

extern const char* const kExportHelp;

}  // namespace vrn::data_io
