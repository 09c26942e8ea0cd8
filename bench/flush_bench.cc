// One full-screen change flushed through the terminal renderer to a
// pseudo-terminal: every one of the 2000 cells changes character and
// colour, the renderer diffs against its shadow copy and writes the
// update, and the benchmark drains the terminal side so the pty never
// fills.  Goal: well under 1 ms per full screen.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "host/headless.h"
#include "host/terminal_caps.h"
#include "host/terminal_render.h"
#include "host/virtual_pc.h"

namespace {

struct Pty {
  int master = -1;
  int slave = -1;
};

bool open_pty(Pty* p) {
  p->master = posix_openpt(O_RDWR | O_NOCTTY);
  if (p->master < 0 || grantpt(p->master) != 0 || unlockpt(p->master) != 0) return false;
  const char* name = ptsname(p->master);
  if (!name) return false;
  p->slave = open(name, O_RDWR | O_NOCTTY);
  if (p->slave < 0) return false;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(p->slave, TIOCSWINSZ, &ws);
  fcntl(p->master, F_SETFL, fcntl(p->master, F_GETFL) | O_NONBLOCK);
  return true;
}

// The terminal side: reads everything the renderer writes, on its own thread, so
// that a write larger than the pty's buffer never blocks the flush.
struct Drain {
  std::atomic<bool> stop{false};
  std::atomic<size_t> bytes{0};
  std::thread reader;

  explicit Drain(int master)
      : reader([this, master] {
          char buffer[1 << 16];
          while (!stop.load(std::memory_order_relaxed)) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
              bytes.fetch_add(static_cast<size_t>(n), std::memory_order_relaxed);
            else
              usleep(50);
          }
        }) {}
  ~Drain() {
    stop = true;
    reader.join();
  }
};

// Fills the page with a pattern whose every cell differs between the two
// phases, in character and in colour.  The colour changes every run_length
// cells: 10 is like a screen of fields and boxes, 1 the worst case of a
// different colour in every cell.
void fill_screen(int phase, int run_length) {
  uint8_t* base = host::page_base(0);
  for (int i = 0; i < host::kScreenRows * host::kScreenColumns; ++i) {
    int run = i / run_length;
    base[i * 2] = static_cast<uint8_t>(phase ? 0xB0 + (i % 40) : 'A' + (i % 26));
    int foreground = (run + phase * 3) % 16;
    int background = (run / 16 + phase) % 8;
    if (foreground == background) foreground ^= 8;
    base[i * 2 + 1] = static_cast<uint8_t>(background << 4 | foreground);
  }
}

void BM_FullScreenFlush(benchmark::State& state) {
  const int run_length = static_cast<int>(state.range(0));
  host::start_headless();
  setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  Pty p;
  if (!open_pty(&p)) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  auto drain = std::make_unique<Drain>(p.master);
  setenv("TERM", "xterm-256color", 1);
  if (host::load_terminal_description() != host::DescriptionResult::loaded) {
    state.SkipWithError("no xterm-256color terminfo");
    return;
  }
  {
    host::RenderState render;
    host::init_render(&render, p.slave, true);
    fill_screen(0, run_length);
    host::render_screen(&render, host::pc());
    int phase = 1;
    size_t before = drain->bytes.load();
    for (auto _ : state) {
      fill_screen(phase, run_length);
      phase ^= 1;
      int cells = host::render_screen(&render, host::pc());
      benchmark::DoNotOptimize(cells);
    }
    state.counters["bytes_per_flush"] = benchmark::Counter(
        static_cast<double>(drain->bytes.load() - before) / static_cast<double>(state.iterations()));
  }
  host::drop_terminal_description();
  drain.reset();
  close(p.slave);
  close(p.master);
}
// Argument: cells per colour run.
BENCHMARK(BM_FullScreenFlush)->Arg(10)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
