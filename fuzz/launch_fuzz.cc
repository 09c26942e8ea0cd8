// Fuzz target: the start-up decode of a launch line, any length, any bytes.
// The first byte picks the split of the rest into arguments, so the join of
// argv into the command tail is fuzzed too.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/headless.h"
#include "vrnlib/frame/launch_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    host::start_headless();
    started = true;
  }
  const std::string bytes = size > 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  const vrn::DecodedLaunchLine decoded = vrn::decode_launch_tail(bytes);
  if (decoded.valid && std::strlen(decoded.key) != vrn::kLaunchKeyLength) __builtin_trap();

  vrn::LaunchArgs args = vrn::decode_launch_line(bytes, bytes);
  if (args.argc < 1) __builtin_trap();
  for (int16_t i = 0; i < args.argc; ++i)
    if (args.argv[i] == nullptr) __builtin_trap();
  vrn::free_launch_args(&args);

  // The same bytes as separate arguments, cut at each NUL.
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i)
    if (i == size || data[i] == 0) {
      words.emplace_back(i > start ? std::string(reinterpret_cast<const char*>(data) + start, i - start)
                                   : std::string());
      start = i + 1;
    }
  std::vector<const char*> argv{"VRNMOD1"};
  for (const auto& w : words) argv.push_back(w.c_str());
  const std::string tail = vrn::command_tail_of(static_cast<int>(argv.size()), argv.data());
  if (tail.size() > static_cast<size_t>(vrn::kMaxCommandTail)) __builtin_trap();
  args = vrn::decode_launch_line(tail, "VRNMOD1");
  vrn::free_launch_args(&args);

  // Scramble both ways with a key taken from the input.
  char text[128] = {};
  const size_t n = size < 125 ? size : 125;
  if (n > 0) std::memcpy(text, data, n);
  char key[6] = "12345";
  for (size_t i = 0; i < 5 && i < size; ++i) key[i] = static_cast<char>(data[i] | 1);
  vrn::scramble_launch_text(vrn::kScrambleSubtract, text, key, static_cast<int16_t>(n));
  vrn::scramble_launch_text(vrn::kScrambleAdd, text, key, static_cast<int16_t>(n));
  if (n > 0 && std::memcmp(text, data, n) != 0) __builtin_trap();
  return 0;
}
