// The market data set: "MKTDATA.DAT" and the three index ticker data
// files opened, read, written and closed together; see market_data.h.
//
// The breadth reader keeps the number of the block it read last in a
// module-wide buffer (the market data function always passes the reload
// flag, so the buffer only saves reads for callers that walk days in
// order).  Blocks are loaded through the price files' block loader, which
// tells the end of the file from a failed positioning before it writes
// any zero block.
#include "vrnlib/prices/market_data.h"

#include <cstdio>
#include <cstring>

#include "host/dos_files.h"
#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/base/file_errors.h"
#include "vrnlib/base/settings.h"
#include "vrnlib/dates/holidays.h"
#include "vrnlib/prices/price_file_internal.h"

namespace vrn {

namespace {

// One buffer for the whole module, whichever set is open. read_market_day fills it,
// write_market_day drops it when it rewrites the same block, and opening or closing a set empties
// it. Block numbers start at 1, which leaves 0 free to mean empty.
struct BreadthCache {
  uint8_t block[kMarketBlockSize] = {};
  uint16_t number = 0;  // 0: nothing held
};
BreadthCache breadth_cache;

struct SlotPlace {
  uint16_t block = 0;
  int offset = 0;
};

// Block and byte of slot k (k >= 0).
SlotPlace place_of_slot(int32_t slot) {
  // Slot 0 is at byte 0 of block 1, where the header lies, and slot kMarketSlotsPerBlock is at
  // byte 0 of block 2. A negative slot would give a wrong block, so callers rule it out first.
  return {static_cast<uint16_t>(slot / kMarketSlotsPerBlock + 1),
          static_cast<int>(slot % kMarketSlotsPerBlock) * kMarketSlotSize};
}

// The volumes are cast to unsigned because get_long gives a signed value: one above 2147483647
// would otherwise come out negative.
void get_breadth(const uint8_t* block, int offset, Breadth* b) {
  b->advancing = get_word(block, offset + kBreadthAdvancingOffset);
  b->declining = get_word(block, offset + kBreadthDecliningOffset);
  b->unchanged = get_word(block, offset + kBreadthUnchangedOffset);
  b->total = get_word(block, offset + kBreadthTotalOffset);
  b->new_highs = get_word(block, offset + kBreadthNewHighsOffset);
  b->new_lows = get_word(block, offset + kBreadthNewLowsOffset);
  b->advancing_volume = static_cast<uint32_t>(get_long(block, offset + kBreadthAdvancingVolumeOffset));
  b->declining_volume = static_cast<uint32_t>(get_long(block, offset + kBreadthDecliningVolumeOffset));
  b->unchanged_volume = static_cast<uint32_t>(get_long(block, offset + kBreadthUnchangedVolumeOffset));
  b->total_volume = static_cast<uint32_t>(get_long(block, offset + kBreadthTotalVolumeOffset));
}

// A volume of 3000000000 passes through as -1294967296, and the cast in get_breadth turns it back
// into 3000000000.
void put_volume(uint8_t* block, int offset, uint32_t volume) {
  put_long_le(block, offset, static_cast<int32_t>(volume));  // the same 32 bits
}

// Must use the same offsets and widths as get_breadth. Only the fields of this one slot change;
// the rest of the block stays as the caller loaded it.
void put_breadth(uint8_t* block, int offset, const Breadth& b) {
  put_word(block, offset + kBreadthAdvancingOffset, b.advancing);
  put_word(block, offset + kBreadthDecliningOffset, b.declining);
  put_word(block, offset + kBreadthUnchangedOffset, b.unchanged);
  put_word(block, offset + kBreadthTotalOffset, b.total);
  put_word(block, offset + kBreadthNewHighsOffset, b.new_highs);
  put_word(block, offset + kBreadthNewLowsOffset, b.new_lows);
  put_volume(block, offset + kBreadthAdvancingVolumeOffset, b.advancing_volume);
  put_volume(block, offset + kBreadthDecliningVolumeOffset, b.declining_volume);
  put_volume(block, offset + kBreadthUnchangedVolumeOffset, b.unchanged_volume);
  put_volume(block, offset + kBreadthTotalVolumeOffset, b.total_volume);
}

// Closes whatever of the set is open and forgets the handles.
void close_open_files(MarketDataSet* set) {
  // Handles are tested one by one, since a failed open leaves only some of them set. Each is put
  // back to -1, so a second call closes nothing twice.
  if (set->market_handle >= 0) close_checked(set->market_handle);
  set->market_handle = -1;
  for (int i = 0; i < kIndexCount; ++i) {
    if (set->index_handles[i] >= 0) close_checked(set->index_handles[i]);
    set->index_handles[i] = -1;
    price_internal::release_price_headers(&set->index_files[i]);
  }
}

}  // namespace

// The directory setting and the file name are joined as they are, so the setting has to end with
// its own separator.
void market_data_path(char* path, int size) {
  std::snprintf(path, static_cast<size_t>(size), "%s%s", settings.market_data_path,
                kMarketDataFileName);
}

// Multiplies in 64 bits and stops at the largest 32-bit value instead of wrapping: 429496729 gives
// 4294967290, while 429496730 would give 4294967300 and is held at 4294967295.
uint32_t nyse_volume_of_total(uint32_t total_volume) {
  const uint64_t tenfold = static_cast<uint64_t>(total_volume) * 10u;
  return tenfold > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(tenfold);
}

// The first date itself gives slot 0, the header's place, and a day with a lower weekday number
// gives a negative slot.
int32_t market_slot_of(DayNumber first_date, DayNumber day) {
  return weekday_number(day) - weekday_number(first_date);
}

// Returns 0 with all files open, -2 without a set, 1 when the header cannot be read whole, or the
// code of the open that failed. All handles are set to -1 before anything is opened, so that a
// failure part way can be undone by close_open_files.
int16_t open_market_data(MarketDataSet* set, int16_t quiet) {
  if (set == nullptr) return -2;
  set->market_handle = -1;
  for (int16_t& h : set->index_handles) h = -1;
  // A block kept from a set opened earlier must not answer for this file.
  breadth_cache.number = 0;

  char path[kPricePathSize + 16];
  market_data_path(path, sizeof path);
  const host::FileResult open_result = host::dos_open(path, host::OpenMode::read_write);
  const int16_t handle = open_result.handle();
  const int16_t opened = check_open(open_result, path, quiet);
  if (opened != 0) return opened;
  uint8_t header[kMarketBlockSize] = {};
  const int32_t got = read_page(handle, 1, header);
  if (got != kMarketBlockSize) {
    // A file too short to hold its header is damaged: say so, so the
    // function does not just vanish.  (A failed read has shown its box.)
    if (got >= 0) report_file_error(kReportRead, "FILE ACCESS ERROR");
    close_checked(handle);
    return 1;
  }
  set->market_handle = handle;
  set->first_date = get_word_biased(header, kMarketFirstDateOffset);
  set->last_date = get_word_biased(header, kMarketLastDateOffset);
  set->last_final_date = get_word_biased(header, kMarketLastFinalDateOffset);
  set->previous_last_date = set->last_date;

  for (int i = 0; i < kIndexCount; ++i) {
    const int16_t result = price_internal::open_price_file_of_kind(
        kIndexSymbols[i], quiet, kTickerDataFile, &set->index_files[i], &set->index_handles[i]);
    if (result != 0) {
      // Whatever the failed open left in the handle must not be closed by the next call.
      set->index_handles[i] = -1;
      close_open_files(set);
      return result;
    }
  }
  return 0;
}

// Takes the index prices first and the breadth figures last, and stops at the first failure. The
// result is cleared beforehand, so parts not reached are left at their defaults and not at an
// earlier day's figures.
int16_t read_market_day(MarketDataSet* set, DayNumber day, int16_t reload, MarketDay* market_day) {
  if (set == nullptr || market_day == nullptr || set->market_handle < 0) return -2;
  *market_day = MarketDay{};
  for (int i = 0; i < kIndexCount; ++i) {
    const PriceFile& file = set->index_files[i];
    const int16_t result =
        read_price_day(reload, set->index_handles[i], file.security_type[0], file.storage_type[0],
                       file.first_date, day, &market_day->indices[i]);
    if (result != 0) return result;
  }
  const int32_t slot = market_slot_of(set->first_date, day);
  if (slot < 0) return 0;  // before the first date: nothing on file
  const SlotPlace place = place_of_slot(slot);
  if (place.block != breadth_cache.number || reload != 0) {
    // The buffer counts as empty while it is being loaded. If the load fails, the old number would
    // otherwise vouch for contents that may be partly overwritten.
    breadth_cache.number = 0;
    const int16_t result =
        price_internal::load_price_block(set->market_handle, place.block, breadth_cache.block, true);
    if (result != 0) return result;
    breadth_cache.number = place.block;
  }
  get_breadth(breadth_cache.block, place.offset, &market_day->breadth);
  return 0;
}

// Writes the index files, then the breadth slot, and moves the dates last. A failure returns at
// once: index files already written stay written, but the set's last date does not move.
int16_t write_market_day(MarketDataSet* set, DayNumber day, int16_t reload,
                         const MarketDay& market_day) {
  if (set == nullptr || set->market_handle < 0) return -2;
  for (int i = 0; i < kIndexCount; ++i) {
    // Works on a copy, because the NYSE record's volume is replaced by one derived from the
    // breadth total, whatever the caller put there.
    PriceRecord record = market_day.indices[i];
    if (i == kNyseIndex)
      record.volume = static_cast<int32_t>(nyse_volume_of_total(market_day.breadth.total_volume));
    const int16_t result =
        write_price_day(&set->index_files[i], reload, set->index_handles[i], day, record);
    if (result != 0) return result;
  }

  // Slot 0 is the header; weekends and holidays have no figures.
  if (is_trading_day(day) && day > set->first_date) {
    const SlotPlace place = place_of_slot(market_slot_of(set->first_date, day));
    uint8_t block[kMarketBlockSize];
    // The whole block is written back, so it is first read from the file to keep the other slots
    // in it.
    int16_t result = price_internal::load_price_block(set->market_handle, place.block, block, true);
    if (result != 0) return result;
    put_breadth(block, place.offset, market_day.breadth);
    result = write_page(set->market_handle, place.block, block);
    // Done before the result is looked at, since even a failed write may have changed the block on
    // disk. Without it, a read with no reload flag could return the old figures.
    if (place.block == breadth_cache.number) breadth_cache.number = 0;
    if (result != 0) return result;
  }

  // Changes the dates in memory only; close_market_data puts them in the header. With a last date
  // of 100, writing day 101 leaves 100 as the previous one, and rewriting day 99 changes neither.
  if (day > set->last_date) {
    set->previous_last_date = set->last_date;
    set->last_date = day;
  }
  return 0;
}

// Goes on through every step after a failure, so that no later file is skipped, and returns the
// first code that was not 0.
int16_t close_market_data(MarketDataSet* set, DayNumber working_date, int16_t final) {
  if (set == nullptr) return -2;
  int16_t result = 0;
  auto keep_first = [&result](int16_t step) {
    if (result == 0 && step != 0) result = step;
  };
  if (set->market_handle >= 0) {
    uint8_t header[kMarketBlockSize] = {};
    // The header block is read again so that only its two date words change and the rest goes back
    // as it is on disk.
    if (read_page(set->market_handle, 1, header) != kMarketBlockSize) {
      keep_first(1);
    } else {
      const DayNumber last = set->last_date;
      // The last day counts as final when the caller says so or when it lies before the working
      // date. If day 101 was added after 100 and the working date is 101, a close that is not
      // final records 100; with a working date of 102 it records 101.
      const DayNumber final_date =
          (final != 0 || last < working_date) ? last : set->previous_last_date;
      put_word(header, kMarketLastDateOffset, last);
      put_word(header, kMarketLastFinalDateOffset, final_date);
      keep_first(write_page(set->market_handle, 1, header));
    }
    keep_first(close_checked(set->market_handle));
    set->market_handle = -1;
  }
  breadth_cache.number = 0;
  for (int i = 0; i < kIndexCount; ++i) {
    // The header is rewritten from index_files[i] before release_price_headers is called on it;
    // the order must stay.
    if (set->index_handles[i] >= 0)
      keep_first(rewrite_price_header(&set->index_files[i], set->index_handles[i], working_date,
                                      final));
    set->index_handles[i] = -1;
    price_internal::release_price_headers(&set->index_files[i]);
  }
  return result;
}

}  // namespace vrn
