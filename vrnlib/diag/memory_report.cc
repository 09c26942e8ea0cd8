// The memory report: the heap counters and a memory map, written to a file.
//
// There is no DOS memory arena here, so the map is built from what the
// host has, in the columns of a memory control block list:
//   - one row per block of the heap wrappers that is still live: SEG is the
//     block's serial number (the allocation count when it was taken, low 16
//     bits), SIZE its size in bytes, PROCESS ID the module (kModuleOwner),
//     PARENT 0, PROG NAME the module's program path;
//   - a last row "FREE MEMORY " (owner 0) with the largest free block the
//     heap check has seen.
// The file is written as DOS text, every line ending in CR LF.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "host/dos_files.h"
#include "host/program.h"
#include "vrnlib/diag/heap.h"
#include "vrnlib/diag/memory_map.h"

namespace vrn {

namespace {

constexpr uint16_t kModuleOwner = 0x0100;
const std::string kRule(66, '=');

// DOS text mode: every line break is written as CR LF.
void write_text_line(int16_t handle, const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  host::dos_write(handle, out.data(), static_cast<uint32_t>(out.size()));
}

std::string format_long(const char* format, long value) {
  char line[96];
  std::snprintf(line, sizeof line, format, value);
  return line;
}

struct RowSink {
  int16_t handle;
  const char* path;
};

void write_block_row(const void* /*block*/, uint32_t size, uint32_t serial, void* context) {
  const RowSink* sink = static_cast<const RowSink*>(context);
  MemoryMapRow row;
  row.segment = static_cast<uint16_t>(serial);
  row.size_bytes = size;
  row.owner = kModuleOwner;
  row.owner_parent = 0;
  row.program_path = sink->path;
  write_text_line(sink->handle, format_memory_map_row(row));
}

}  // namespace

std::string format_memory_map_row(const MemoryMapRow& row) {
  char head[96];
  const bool environment = row.owner_environment == static_cast<uint16_t>(row.segment + 1);
  std::snprintf(head, sizeof head, "%04X\t%6ld\t %04X\t %s\t %04X\t", row.segment,
                static_cast<long>(row.size_bytes), row.owner, environment ? "Yes" : "No",
                row.owner_parent);
  std::string line = head;
  if (row.owner == 0)
    line += "FREE MEMORY \n";
  else if (row.owner == 8)
    line += "IO.SYS/MSDOS.SYS\n";
  else if (row.owner == row.owner_parent)
    line += "COMMAND.COM\n";
  else if (row.program_path != nullptr && row.program_path[0] != '\0')
    line += std::string(row.program_path) + "\n";
  else
    line += "UNKNOWN \n";
  return line;
}

void write_memory_report(const char* file_name) {
  if (file_name == nullptr) return;
  const int16_t handle = host::dos_create(file_name).handle();
  if (handle < 0) return;
  const HeapCounters& c = heap_counters();
  char line[160];
  std::snprintf(line, sizeof line, "file: %s\n", file_name);
  write_text_line(handle, line);
  write_text_line(handle, format_long("total allocations: %ld\n", c.allocations));
  write_text_line(handle, format_long("total frees:       %ld\n", c.frees));
  write_text_line(handle, format_long("max heap size:     %ld bytes\n", c.largest_heap));
  write_text_line(handle,
                  format_long("max dynamic memory available: %ld bytes\n", c.largest_free_block));
  write_text_line(handle, "MEMORY MAP\n");
  write_text_line(handle, kRule + "\n");
  write_text_line(handle, " MCB\t SIZE\tPROCESS\t ENV\tPARENT\tPROG\n");
  write_text_line(handle, " SEG\t(BYTES)\t  ID\tBLOCK\t  ID\tNAME\n");
  write_text_line(handle, kRule + "\n");
  RowSink sink{handle, host::program_path().c_str()};
  for_each_live_block(write_block_row, &sink);
  MemoryMapRow free_row;
  free_row.size_bytes = static_cast<uint32_t>(c.largest_free_block);
  write_text_line(handle, format_memory_map_row(free_row));
  write_text_line(handle, kRule + "\n");
  host::dos_close(handle);
}

}  // namespace vrn
