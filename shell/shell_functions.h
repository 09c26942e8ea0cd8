// The functions the shell's menu offers: the seven functions of the three
// modules with their codes, then Settings, Printed Output, Commission
// Schedules, Import and Export, Check and Repair, Charts, and Quit.
#pragma once

#include <cstdint>

namespace vrn::shell {

struct ShellFunction {
  const char* title;
  int16_t code;         // function code sent first in the launch line; 0 for the shell's own
  const char* program;  // module program in the package directory; nullptr for the shell's own
};

inline constexpr int kFunctionCount = 7;
inline constexpr int kMenuSettings = 7;
inline constexpr int kMenuPrintedOutput = 8;
inline constexpr int kMenuCommissionSchedules = 9;
inline constexpr int kMenuImportExport = 10;
inline constexpr int kMenuCheckAndRepair = 11;
inline constexpr int kMenuCharts = 12;
inline constexpr int kMenuQuit = 13;
inline constexpr int kMenuEntries = 14;

inline constexpr ShellFunction kMenu[kMenuEntries] = {
    {"Master Ticker List", 528, "VRNMOD1"},
    {"Include New Data Files", 608, "VRNMOD1"},
    {"Account List", 1040, "VRNMOD1"},
    {"Ticker Data", 577, "VRNMOD2"},
    {"Market Data", 578, "VRNMOD2"},
    {"Ticker Chart Indicators", 384, "VRNMOD9D"},
    {"Market Chart Indicators", 400, "VRNMOD9D"},
    {"Settings", 0, nullptr},
    {"Printed Output", 0, nullptr},
    {"Commission Schedules", 0, nullptr},
    {"Import and Export", 0, nullptr},
    {"Check and Repair", 0, nullptr},
    {"Charts", 0, nullptr},
    {"Quit", 0, nullptr},
};

// The menu entry of a function code; -1 when none.
constexpr int menu_entry_of_code(int16_t code) {
  for (int i = 0; i < kFunctionCount; ++i)
    if (kMenu[i].code == code) return i;
  return -1;
}

}  // namespace vrn::shell
