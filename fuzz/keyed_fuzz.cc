// Fuzz target of the keyed file engine: a pair built from the input (either
// raw index and data bytes, or a tree grown by the engine and then damaged
// by pokes), then a run of commands decoded from the rest of the input.
// Whatever the files hold, no command may crash, hang or touch memory
// outside its buffers; the integrity checker runs over the result too.
//
// Input layout:
//   byte 0  mode: bit 7 set = raw files, else (mode & 0x3F) x 4 keys grown
//   raw:    u16 index length, index bytes, u16 data length, data bytes
//   grown:  byte key seed, byte poke count, pokes of (u16 offset, u8 value)
//   then    byte record length choice, then commands of
//           (letter choice, key number, key length, key bytes)
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/headless.h"
#include "vrnlib/keyed/keyed_access.h"
#include "vrnlib/keyed/keyed_check.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool empty() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() {
    uint16_t lo = byte();
    return static_cast<uint16_t>(lo | (byte() << 8));
  }
};

const std::string& scratch_base() {
  static std::string base;
  if (base.empty()) {
    char pattern[] = "/tmp/keyedfuzzXXXXXX";
    base = std::string(mkdtemp(pattern)) + "/F";
  }
  return base;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const uint16_t kOffsets[] = {0, 0, 60, 128, 512};
const uint16_t kNumbers[] = {0, 1, 2, 3};
const uint16_t kLengths[] = {128, 128, 128, 0, 1, 2, 60, 512, 600};
const char kCommands[] = "OCGRYFLNPSDUQZX";

struct Caller {
  char field1[61] = {};
  char field2[69] = {};
  char field3[385] = {};
  char* buffers[4] = {nullptr, field1, field2, field3};
  char key[vrn::kKeyBufferSize] = {};
  uint16_t length = 128;
  int16_t call(int16_t key_number, char command) {
    return vrn::keyed_access(0, key_number, command, key, 3, buffers, kOffsets, kNumbers, length);
  }
  void set_key(const std::string& k) {
    std::memset(key, 0, sizeof key);
    std::memcpy(key, k.data(), k.size() < 59 ? k.size() : 59);
    std::memset(field1, 0, sizeof field1);
    std::memcpy(field1, key, 59);
  }
};

void grow_pair(const std::string& base, int keys, uint8_t seed) {
  Caller c;
  c.set_key(base);
  c.call(0, 'O');
  uint32_t state = seed * 2654435761u + 1;
  for (int i = 0; i < keys; ++i) {
    state = state * 1103515245u + 12345u;
    int length = 1 + static_cast<int>((state >> 16) % 59);
    std::string k;
    for (int j = 0; j < length; ++j) {
      state = state * 1103515245u + 12345u;
      k += static_cast<char>('a' + (state >> 16) % 3);
    }
    c.set_key(k);
    c.call(0, 'S');
  }
  c.call(0, 'C');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::start_headless();
  Input in{data, size};
  const std::string& base = scratch_base();
  std::remove((base + ".IDX").c_str());
  std::remove((base + ".DAT").c_str());

  uint8_t mode = in.byte();
  if (mode & 0x80) {
    std::vector<uint8_t> index(in.word()), records(0);
    for (auto& b : index) b = in.byte();
    records.resize(in.word());
    for (auto& b : records) b = in.byte();
    write_file(base + ".IDX", index);
    write_file(base + ".DAT", records);
  } else {
    grow_pair(base, (mode & 0x3F) * 4, in.byte());
    std::vector<uint8_t> index = read_file(base + ".IDX");
    int pokes = in.byte();
    for (int i = 0; i < pokes; ++i) {
      uint16_t offset = in.word();
      uint8_t value = in.byte();
      if (offset < index.size()) index[offset] = value;
    }
    write_file(base + ".IDX", index);
  }

  Caller c;
  c.length = kLengths[in.byte() % (sizeof kLengths / sizeof kLengths[0])];
  c.set_key(base);
  c.call(0, 'O');
  for (int n = 0; n < 300 && !in.empty(); ++n) {
    char command = kCommands[in.byte() % (sizeof kCommands - 1)];
    int16_t key_number = static_cast<int16_t>(in.byte() % 12);
    int length = in.byte() % 60;
    std::string k;
    for (int i = 0; i < length; ++i) k += static_cast<char>(in.byte());
    if (command == 'O') {
      k = base;
    } else if (command == 'U') {
      key_number = static_cast<int16_t>(in.word());
    }
    c.set_key(k);
    c.call(key_number, command);
  }
  c.call(0, 'C');

  vrn::KeyedCheck report;
  vrn::check_keyed_pair(base.c_str(), c.length, &report);
  host::dos_close_all();
  return 0;
}
