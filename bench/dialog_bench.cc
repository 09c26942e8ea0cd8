// A full-screen dialog on the headless back end: save the whole screen,
// open a window (blank frame, widening band), blank its inside in the
// dialog text colours, write the lines of the dialog, restore the screen
// and give the save buffer back.  Every dialog of the modules does these steps, so
// this is the time the user waits before a dialog is shown and after it
// is taken away (goal: well under 50 microseconds).
#include <benchmark/benchmark.h>

#include "host/headless.h"
#include "vrnlib/screen/video.h"
#include "vrnlib/screen/windows.h"

namespace {

void BM_FullScreenDialog(benchmark::State& state) {
  host::start_headless();
  for (int16_t row = 0; row < 25; ++row)
    vrn::write_text_at(row, 0, {7, 1},
                       "The screen under the dialog, with text on every row of it, 80 columns..");
  constexpr const char* kLines[] = {
      "The ticker data file will be deleted.",
      "All price data of this ticker is lost.",
      "Press Y to delete the file, N to keep it.",
      "Delete the ticker data file?",
  };
  for (auto _ : state) {
    vrn::SavedArea area = vrn::save_area(0, 0, 24, 79);
    vrn::open_window(0, 0, 79, 24, 4, 15, 3, 15, "");
    vrn::scroll_window(0, 0, 7, 1, 1, 23, 78, 1);  // the inside in the dialog text colours
    int16_t row = 8;
    for (const char* line : kLines) vrn::write_text_at(row++, 20, {0, 7}, line);
    vrn::restore_area(&area);
    benchmark::DoNotOptimize(area.buffer);
  }
}
BENCHMARK(BM_FullScreenDialog);

}  // namespace
