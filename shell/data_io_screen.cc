// The Import and Export screen; see data_io_screen.h.
#include "shell/data_io_screen.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data_io/export_command.h"
#include "data_io/import_command.h"
#include "data_io/verify_command.h"
#include "host/dos_files.h"
#include "host/print_spool.h"
#include "shell/shell_dialogs.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/forms/edit_field.h"
#include "vrnlib/forms/field_def.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace vrn::shell {
namespace {

constexpr int16_t kTop = 4, kBottom = 18, kLeft = 8, kRight = 71;
constexpr int16_t kFileRow = 17, kFileColumn = 18;
constexpr uint16_t kFileLength = 51;

struct Action {
  char key;
  const char* title;
  const char* what;         // import/export: prices, tickers, market; "" for verify
  bool import;
  const char* default_file;
};
constexpr Action kActions[] = {
    {'1', "Import prices from a CSV file", "prices", true, "PRICES.CSV"},
    {'2', "Import the master ticker list", "tickers", true, "TICKERS.CSV"},
    {'3', "Import market data", "market", true, "MARKET.CSV"},
    {'4', "Export the prices of every security", "prices", false, "PRICES.CSV"},
    {'5', "Export the master ticker list", "tickers", false, "TICKERS.CSV"},
    {'6', "Export market data", "market", false, "MARKET.CSV"},
    {'7', "Verify the data files", "", false, ""},
};

void draw_screen() {
  const Settings& s = settings;
  clear_screen_coloured(s.screen_colours);
  draw_box(kTop, kBottom, kLeft, kRight, 2, s.window_colours.frame_foreground, s.window_colours.background,
           s.window_colours.title_foreground, " Import and Export ");
  scroll_window(0, s.window_colours.title_foreground, s.window_colours.background, kTop + 1, kLeft + 1,
                kBottom - 1, kRight - 1, 0);
  const ColourPair plain{s.window_colours.title_foreground, s.window_colours.background};
  int16_t row = kTop + 2;
  for (const Action& a : kActions) {
    char line[64];
    std::snprintf(line, sizeof line, " %c  %s", a.key, a.title);
    write_text_at(row++, kLeft + 4, plain, line);
  }
  write_text_at(kTop + 10, kLeft + 4, plain, "CSV files are read from and written to the package");
  write_text_at(kTop + 11, kLeft + 4, plain, "directory unless the name says where.");
}

// Progress on the message line, at most a few times a second's worth of rows.
void show_progress_line(const char* text) { show_message_line(text, settings.input_colours); }

void import_progress(int64_t done, int64_t total) {
  char line[80];
  std::snprintf(line, sizeof line, "Importing: %lld of %lld rows", static_cast<long long>(done),
                static_cast<long long>(total));
  show_progress_line(line);
}

void verify_progress(int done, int total) {
  char line[80];
  std::snprintf(line, sizeof line, "Verifying: %d of %d files", done, total);
  show_progress_line(line);
}

// Appends the report to the printer spool as one printed page run.
bool spool_report(const char* title, const std::string& text) {
  if (!host::spool_writable()) return false;
  bool ok = true;
  auto put = [&](const std::string& part) {
    for (char c : part) ok = ok && host::spool_append(static_cast<uint8_t>(c));
  };
  put(std::string(title) + "\r\n\r\n");
  for (char c : text) {
    if (c == '\n') put("\r\n");
    else ok = ok && host::spool_append(static_cast<uint8_t>(c));
  }
  put("\f");
  host::spool_close();
  return ok;
}

// The file's name, typed over the default; false for Esc.
bool ask_file(const char* default_name, std::string* file) {
  const Settings& s = settings;
  write_text_at(kFileRow, kLeft + 4, ColourPair{s.window_colours.title_foreground, s.window_colours.background},
                "File:");
  char value[kFileLength] = {}, initial[kFileLength] = {};
  std::snprintf(initial, sizeof initial, "%s", default_name);
  std::memcpy(value, initial, sizeof value);
  FieldDef field{.row = kFileRow, .column = kFileColumn, .required = 1, .length = kFileLength,
                 .type_letter = field_type::free_text, .value_text = value, .initial_value = initial,
                 .prompt = "The CSV file's name; Enter goes on, Esc goes back."};
  uint16_t key = 0;
  const bool extended = edit_field(&field, &key) != 0;
  if (!extended && key == keys::esc) return false;
  *file = value;
  return !file->empty();
}

void run_action(const Action& a) {
  if (a.what[0] == '\0') {
    data_io::VerifyOptions options;
    data_io::VerifyReport report;
    data_io::verify_package(options, &report, verify_progress);
    clear_message_line(settings.screen_colours);
    const std::string text = data_io::verify_report_text(report);
    const bool printed = spool_report("DATA VERIFICATION REPORT", text);
    char line[72];
    std::snprintf(line, sizeof line, "%zu findings in %d files read.%s", report.findings.size(), report.files_read,
                  printed ? "  See Printed Output." : "");
    show_notice(" VERIFY ", line);
    return;
  }
  std::string file;
  if (!ask_file(a.default_file, &file)) return;
  const std::string path = host::host_path(file);
  std::string message;
  if (a.import) {
    data_io::ImportOptions options;
    options.what = a.what;
    options.files = {path};
    data_io::ImportReport report;
    show_progress_line("Importing ...");
    const bool ok = data_io::import_csv(options, &report, &message, import_progress);
    clear_message_line(settings.screen_colours);
    if (!ok) {
      show_notice(" IMPORT ", message.substr(0, 68).c_str());
      return;
    }
    const std::string text = data_io::import_report_text(report, false);
    const bool printed = (report.refused != 0 || !report.failures.empty()) && spool_report("IMPORT REPORT", file + "\n" + text);
    char line[72];
    std::snprintf(line, sizeof line, "%lld written, %lld refused, %lld unchanged.%s",
                  static_cast<long long>(report.written), static_cast<long long>(report.refused),
                  static_cast<long long>(report.unchanged), printed ? "  See Printed Output." : "");
    show_notice(" IMPORT ", line);
    return;
  }
  data_io::ExportOptions options;
  options.what = a.what;
  options.all = true;
  std::string csv;
  show_progress_line("Exporting ...");
  bool ok = data_io::export_csv(options, &csv, &message);
  clear_message_line(settings.screen_colours);
  if (ok) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ok = out != nullptr && std::fwrite(csv.data(), 1, csv.size(), out) == csv.size();
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    if (!ok) message = "cannot write " + file;
  }
  show_notice(" EXPORT ", ok ? ("Written: " + file).substr(0, 68).c_str() : message.substr(0, 68).c_str());
}

}  // namespace

void run_data_io_screen() {
  for (int guard = 0; guard < 10000; ++guard) {
    draw_screen();
    show_message_line("Choose 1 to 7; Esc goes back to the menu.", settings.input_colours);
    uint16_t code = 0;
    const bool extended = read_key(&code) != 0;
    if (!extended && code == keys::esc) return;
    const Action* chosen = nullptr;
    for (const Action& a : kActions)
      if (!extended && code == static_cast<uint16_t>(a.key)) chosen = &a;
    if (chosen == nullptr) {
      short_beep();
      continue;
    }
    run_action(*chosen);
  }
}

}  // namespace vrn::shell
