// Counters of the screen-area copies, for tests and benchmarks: how many
// runs the run copier moved and how many bytes, and how many band steps the
// last open_window drew before its frame.  Nothing in the modules reads them.
#pragma once

#include <cstdint>

namespace vrn {

struct ScreenCounters {
  uint32_t runs_copied = 0;
  uint32_t bytes_copied = 0;
  uint32_t window_band_steps = 0;  // of the last open_window
};

const ScreenCounters& screen_counters();
void reset_screen_counters();
// Set by open_window.
void record_window_band_steps(uint32_t steps);

}  // namespace vrn
