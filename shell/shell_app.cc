// The shell's menu loop.
#include "shell/shell_app.h"

#include <cstdio>
#include <string>

#include "host/program.h"
#include "shell/chart_screen.h"
#include "shell/commission_screen.h"
#include "shell/current_date_offer.h"
#include "shell/data_io_screen.h"
#include "shell/launch_exchange.h"
#include "shell/menu_screen.h"
#include "shell/package_check.h"
#include "shell/settings_screen.h"
#include "shell/shell_dialogs.h"
#include "shell/shell_functions.h"
#include "shell/spool_viewer.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/frame/load_settings.h"
#include "vrnlib/frame/restart_shell.h"
#include "vrnlib/screen/video.h"

namespace vrn::shell {

namespace {

constexpr char kReplyNotRecognised[] = "The last function's reply was not recognised.";

// Starts the module of menu entry `entry`; returns only when it could not
// be started (or on the headless back end), with the DOS error number.
int start_function(int entry, const std::string& extra = "") {
  char line[300];
  if (build_start_line(kMenu[entry].code, line, sizeof line, extra) < 0) return -1;
  return host::replace_program(kMenu[entry].program, line);
}

}  // namespace

ShellEnd run_shell(std::string_view reply) {
  int selected = 0;
  const char* notice = nullptr;
  // Ticker data maintenance opened from a chart: back to the chart.
  ChartPlace back_to_chart;
  bool to_chart = take_chart_place(&back_to_chart);
  if (!reply.empty()) {
    const ReplyCheck check = check_reply(reply);
    const int entry = menu_entry_of_code(check.code);
    static char back_from[64];
    to_chart = to_chart && check.recognised && check.code == 577;
    if (check.recognised && entry >= 0) {
      selected = entry;
      std::snprintf(back_from, sizeof back_from, "Back from %s.", kMenu[entry].title);
      notice = back_from;
    } else {
      notice = kReplyNotRecognised;
    }
  } else {
    to_chart = false;
  }
  load_settings();
  if (reply.empty()) {
    draw_menu(selected, notice);
    offer_current_date_forward();
  }

  for (;;) {
    const int choice = to_chart ? kMenuCharts : choose_menu_entry(&selected, notice);
    notice = nullptr;
    if (choice == kMenuQuit) {
      clear_screen();
      return ShellEnd::quit;
    }
    if (choice == kMenuPrintedOutput) {
      run_spool_viewer();
      continue;
    }
    if (choice == kMenuCommissionSchedules) {
      run_commission_screen();
      continue;
    }
    if (choice == kMenuImportExport) {
      run_data_io_screen();
      load_settings();
      continue;
    }
    if (choice == kMenuCheckAndRepair) {
      run_check_and_repair();
      continue;
    }
    int entry = choice;
    std::string extra;
    if (choice == kMenuCharts) {
      // Enter on a day of the chart opens it in ticker data maintenance,
      // and leaving that comes back to the chart at the day.
      const ChartExit chart = run_chart_screen(to_chart ? &back_to_chart : nullptr);
      if (to_chart) {
        to_chart = false;
        selected = kMenuCharts;
        notice = nullptr;
      }
      if (!chart.edit) continue;
      entry = menu_entry_of_code(577);
      extra = chart.symbol + " " + std::to_string(chart.day);
      keep_chart_place(chart.place);
    }
    if (choice == kMenuSettings) {
      if (run_settings_screen()) load_settings();
      continue;
    }
    const int error = start_function(entry, extra);
    if (error == 0) return ShellEnd::launched;
    ChartPlace unused;
    take_chart_place(&unused);  // the function did not start: no way back to forget
    if (error == 12) {
      show_notice(" FUNCTION ERROR ", "Not enough memory to start the function.");
      continue;
    }
    const char* message = function_error_message(error);
    char text[64];
    if (message == nullptr) {
      std::snprintf(text, sizeof text, "The function could not be started (error %d).", error);
      message = text;
    }
    show_notice(" FUNCTION ERROR ", message);
  }
}

}  // namespace vrn::shell
