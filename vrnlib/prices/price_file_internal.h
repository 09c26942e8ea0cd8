// Pieces shared by the price file operations and not part of their
// interface: block loading with the growth of short files, record
// unpacking, and opening one kind of price file.
#pragma once

#include <cstdint>

#include "vrnlib/prices/price_files.h"

namespace vrn::price_internal {

// After a block read came back short: 1 when the file really ends before
// block `block` (so the short read was its end), 0 when the block is there
// and the read failed, -1 when the file's size could not be had (shown).
int16_t file_ends_before(int16_t handle, uint16_t block);

// Loads block `block` into `buffer`.  When the file ends before it, the
// buffer is zeroed and, with `grow` set, zero blocks are written from the
// first block not held whole up to and including `block`.  0, 1 for a read
// failure (shown), or the error number of a failed write.
int16_t load_price_block(int16_t handle, uint16_t block, uint8_t* buffer, bool grow);

// The day record at `offset` of a block, by storage type and security type.
void unpack_price_record(const uint8_t* block, int offset, char security_type, char storage_type,
                         PriceRecord* record);

// open_price_file for one kind only (no fall-back to the other kind).
int16_t open_price_file_of_kind(const char* symbol, int16_t quiet, int16_t kind, PriceFile* file,
                                int16_t* handle);

// Releases the header memory of the descriptor.
void release_price_headers(PriceFile* file);

}  // namespace vrn::price_internal
