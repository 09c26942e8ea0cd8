// Block input and output with error reports, on which the keyed files, the
// price files, the help files and the parameter file are built.  Block n
// (from 1) of size s lies at byte (n - 1) x s.  Failures are shown in the
// file error box before these return.
#pragma once

#include <cstdint>

namespace vrn {

inline constexpr int kPageSize = 512;

// Byte count read; 0 when positioning failed; -1 when the read failed.
int32_t read_block(int16_t handle, uint16_t block, uint16_t size, uint8_t* buffer);
// 0, or the error number of the failure.
int16_t write_block(int16_t handle, uint16_t block, uint16_t size, const uint8_t* buffer);
int32_t read_page(int16_t handle, uint16_t page, uint8_t* buffer);
int16_t write_page(int16_t handle, uint16_t page, const uint8_t* buffer);
int16_t delete_file(const char* path);
// 0 and the size, or the DOS error code.
int16_t file_size(const char* path, uint32_t* size);

}  // namespace vrn
