// Reading a chart's data; see chart_data.h.
#include "charts/chart_data.h"

#include "data_io/package_access.h"
#include "data_io/price_image.h"
#include "host/dos_files.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/dates/dates.h"
#include "vrnlib/dates/exchange_calendar.h"
#include "vrnlib/prices/market_data.h"
#include "vrnlib/prices/price_codes.h"
#include "vrnlib/prices/price_files.h"

namespace vrn::charts {
namespace {

// The whole file at a DOS path: 0; -1 when it is missing; 1 when it
// cannot be read.
int read_whole_file(const char* path, std::vector<uint8_t>* bytes) {
  if (!host::dos_exists(path)) return -1;
  bytes->clear();
  return data_io::read_whole_file(path, bytes) ? 0 : 1;
}

// The stored days of a group/sector data file: 16-byte records placed by
// weekday from the header's first date, 32 to a block from block 3, the
// four prices packed as 'D' and the volume after them.
int load_group_bars(const char* symbol, std::vector<Bar>* bars) {
  char path[kPricePathSize];
  if (price_file_name(path, symbol, 1) != 0) return -1;
  std::vector<uint8_t> bytes;
  if (const int read = read_whole_file(path, &bytes); read != 0) return read;
  if (bytes.size() < static_cast<size_t>(kPriceBlockSize)) return 1;
  const DayNumber first = get_word_biased(bytes.data(), kGroupFirstDateOffset);
  const int w = price_field_width('D');
  bars->clear();
  for (int32_t d = first; d <= INT16_MAX; ++d) {
    if (weekday_of_day(d) > 4) continue;
    const PriceSlot slot = locate_price_day(first, static_cast<DayNumber>(d), kGroupRecordSize);
    if (slot.block == 0) continue;
    const size_t at = (static_cast<size_t>(slot.block) - 1) * kPriceBlockSize + static_cast<size_t>(slot.offset);
    if (at + kGroupRecordSize > bytes.size()) break;
    const uint8_t* r = bytes.data() + at;
    bool stored = false;
    for (int i = 0; i < kGroupRecordSize; ++i) stored = stored || r[i] != 0;
    if (!stored) continue;
    bars->push_back(Bar{d, unpack_price(r, 0, 'D'), unpack_price(r, w, 'D'), unpack_price(r, 2 * w, 'D'),
                        unpack_price(r, 3 * w, 'D'), static_cast<double>(static_cast<uint32_t>(get_long(r, 4 * w)))});
  }
  return 0;
}

}  // namespace

int load_ticker_bars(const char* symbol, std::vector<Bar>* bars, char* storage_type) {
  data_io::TickerImage image;
  const int loaded = data_io::load_ticker_image(symbol, &image);
  if (loaded < 0) {
    // No ticker data file: a group or sector of that name, whose prices are
    // always kept as 'D'.
    const int group = load_group_bars(symbol, bars);
    if (group == 0) *storage_type = 'D';
    return group;
  }
  if (loaded != 0) return loaded;
  *storage_type = image.storage_type;
  bars->clear();
  data_io::StoredDay day;
  for (int32_t d = image.first_date; d <= INT16_MAX; ++d) {
    if (weekday_of_day(d) > 4) continue;
    if (!data_io::stored_day(image, d, &day)) {
      if (d > image.first_date) break;  // the end of the file
      continue;
    }
    if (!day.stored) continue;
    bars->push_back(Bar{d, day.open, day.high, day.low, day.close, static_cast<double>(day.volume)});
  }
  return 0;
}

bool load_breadth_days(std::vector<BreadthDay>* days) {
  char path[80];
  market_data_path(path, sizeof path);
  std::vector<uint8_t> bytes;
  if (!data_io::read_whole_file(path, &bytes) || bytes.size() < static_cast<size_t>(kMarketSlotSize)) return false;
  days->clear();
  const DayNumber first = get_word_biased(bytes.data(), kMarketFirstDateOffset);
  for (int32_t d = first + 1; d <= INT16_MAX; ++d) {
    if (weekday_of_day(d) > 4) continue;
    const int32_t slot = market_slot_of(first, static_cast<DayNumber>(d));
    if (slot < 1) continue;
    const size_t at = static_cast<size_t>(slot) * kMarketSlotSize;
    if (at + kMarketSlotSize > bytes.size()) break;
    const uint8_t* r = bytes.data() + at;
    bool stored = false;
    for (int i = 0; i < kMarketSlotSize; ++i) stored = stored || r[i] != 0;
    if (!stored) continue;
    BreadthDay b;
    b.day = d;
    double* words[6] = {&b.advancing, &b.declining, &b.unchanged, &b.total, &b.new_highs, &b.new_lows};
    for (int w = 0; w < 6; ++w) *words[w] = get_uword(r, 2 * w);
    double* longs[4] = {&b.advancing_volume, &b.declining_volume, &b.unchanged_volume, &b.total_volume};
    for (int l = 0; l < 4; ++l) *longs[l] = static_cast<uint32_t>(get_long(r, 12 + 4 * l));
    days->push_back(b);
  }
  return true;
}

std::vector<Bar> weekly_bars(std::span<const Bar> daily) {
  std::vector<Bar> weeks;
  int32_t week_monday = 0;
  for (const Bar& b : daily) {
    if (is_exchange_closed(b.day)) continue;
    const int32_t monday = b.day - weekday_of_day(b.day);
    if (weeks.empty() || monday != week_monday) {
      weeks.push_back(b);
      week_monday = monday;
      continue;
    }
    Bar& w = weeks.back();
    w.day = b.day;
    if (b.high > w.high) w.high = b.high;
    if (b.low < w.low) w.low = b.low;
    w.close = b.close;
    w.volume += b.volume;
  }
  return weeks;
}

}  // namespace vrn::charts
