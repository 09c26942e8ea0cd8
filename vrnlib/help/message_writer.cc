// The message file writer; see message_writer.h.
//
// Order of the writes: the text pages, then the pages given back to the
// free list, then the index page, then page 1 (which holds the page
// allocator's two words), so an interrupted run leaves at worst unused
// pages, never an entry pointing at half-written text.
#include "vrnlib/help/message_writer.h"

#include <cstring>
#include <vector>

#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"

namespace vrn {

namespace {

constexpr uint32_t kMaxPageNumber = 65535;

bool read_whole_page(int16_t handle, uint16_t page, uint8_t* buffer) {
  std::memset(buffer, 0, kPageSize);
  return page != 0 && read_page(handle, page, buffer) > 0;
}

// The page allocator of page 1: the free list, then the next new page.
struct PageAllocator {
  int16_t handle;
  uint8_t* first_page;  // page 1 in memory
  // Pages taken in this run, so that a damaged free list cannot hand
  // out one page twice.
  std::vector<uint16_t> taken;
};

bool page_taken(const PageAllocator& a, uint16_t page) {
  for (uint16_t p : a.taken)
    if (p == page) return true;
  return false;
}

// A page number for a new page, or 0 when none is left.
uint16_t take_page(PageAllocator* a) {
  uint16_t free_head = get_uword(a->first_page, kIndexFreeListOffset);
  while (free_head != 0) {
    uint8_t page[kPageSize];
    const bool readable = free_head != 1 && !page_taken(*a, free_head) &&
                          read_whole_page(a->handle, free_head, page);
    if (!readable) {  // a damaged list is dropped, not followed
      free_head = 0;
      break;
    }
    put_word_le(a->first_page, kIndexFreeListOffset, get_uword(page, kTextPageLinkOffset));
    a->taken.push_back(free_head);
    return free_head;
  }
  put_word_le(a->first_page, kIndexFreeListOffset, free_head);
  uint32_t next_new = get_uword(a->first_page, kIndexNextNewPageOffset);
  if (next_new < 2) next_new = 2;
  while (next_new <= kMaxPageNumber && page_taken(*a, static_cast<uint16_t>(next_new))) ++next_new;
  if (next_new > kMaxPageNumber) return 0;
  put_word_le(a->first_page, kIndexNextNewPageOffset,
              static_cast<int32_t>(next_new == kMaxPageNumber ? 0 : next_new + 1));
  a->taken.push_back(static_cast<uint16_t>(next_new));
  return static_cast<uint16_t>(next_new);
}

// The message's item stream: items, then "~".
bool build_stream(const MessageItem* items, int16_t count, std::vector<uint8_t>* stream) {
  for (int16_t i = 0; i < count; ++i) {
    const uint8_t marker = items[i].marker;
    if (marker != kMarkerLine && marker != kMarkerLastLine && marker != kMarkerOnlyLine)
      return false;
    const char* text = items[i].text == nullptr ? "" : items[i].text;
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(kMaxLineLength)) return false;
    stream->push_back(marker);
    stream->push_back(static_cast<uint8_t>(length));
    stream->insert(stream->end(), text, text + length);
  }
  stream->push_back(kMarkerEnd);
  return true;
}

// The old text chain of an entry, stopping at a page seen before.
std::vector<uint16_t> old_chain_of(int16_t handle, uint16_t first) {
  std::vector<uint16_t> chain;
  uint16_t page_number = first;
  while (page_number > 1 && chain.size() < kMaxPageNumber) {
    for (uint16_t p : chain)
      if (p == page_number) return chain;
    uint8_t page[kPageSize];
    if (!read_whole_page(handle, page_number, page)) break;
    chain.push_back(page_number);
    page_number = get_uword(page, kTextPageLinkOffset);
  }
  return chain;
}

}  // namespace

int16_t start_message_file(int16_t handle) {
  uint8_t page[kPageSize] = {};
  put_word_le(page, kIndexNextNewPageOffset, 2);
  return write_page(handle, 1, page);
}

int16_t write_message_items(int16_t handle, int16_t n, const MessageWindow& window,
                            uint8_t line_count, const MessageItem* items, int16_t count) {
  if (n < 1) return kWriteBadNumber;
  std::vector<uint8_t> stream;
  if (count < 0 || !build_stream(items, count, &stream)) return kWriteBadItem;

  uint8_t first_page[kPageSize];
  if (!read_whole_page(handle, 1, first_page)) return kWriteDamaged;
  PageAllocator allocator{handle, first_page, {1}};

  // Find (or extend) the index chain to the page that holds entry n.
  uint8_t index_page_buffer[kPageSize];
  uint8_t* index_page = first_page;
  uint16_t index_number = 1;
  const int steps = (n - 1) / kIndexEntriesPerPage;
  for (int i = 0; i < steps; ++i) {
    uint16_t next = get_uword(index_page, kIndexNextIndexOffset);
    uint8_t candidate[kPageSize];
    if (next != 0 && next != 1 && !page_taken(allocator, next) &&
        read_whole_page(handle, next, candidate)) {
      allocator.taken.push_back(next);
      std::memcpy(index_page_buffer, candidate, kPageSize);
    } else {
      next = take_page(&allocator);
      if (next == 0) return kWriteDamaged;
      put_word_le(index_page, kIndexNextIndexOffset, next);
      if (index_page != first_page) {
        if (int16_t e = write_page(handle, index_number, index_page)) return e;
      }
      std::memset(index_page_buffer, 0, kPageSize);
      // Written now, so the chain on disk is whole before the entry points anywhere.
      if (int16_t e = write_page(handle, next, index_page_buffer)) return e;
    }
    index_page = index_page_buffer;
    index_number = next;
  }
  const int offset = kIndexEntryBytes * ((n - 1) % kIndexEntriesPerPage);

  // Pages for the stream: the old chain first, then the allocator.
  std::vector<uint16_t> old_chain = old_chain_of(handle, get_uword(index_page, offset));
  std::vector<uint16_t> chain;
  const size_t pages_needed = (stream.size() + kTextPageDataBytes - 1) / kTextPageDataBytes;
  size_t reused = 0;
  while (chain.size() < pages_needed) {
    uint16_t page_number = 0;
    while (reused < old_chain.size() && page_number == 0) {
      const uint16_t candidate = old_chain[reused++];
      if (!page_taken(allocator, candidate)) page_number = candidate;
    }
    if (page_number != 0) {
      allocator.taken.push_back(page_number);
    } else {
      page_number = take_page(&allocator);
      if (page_number == 0) return kWriteDamaged;
    }
    chain.push_back(page_number);
  }

  uint8_t page[kPageSize];
  for (size_t i = 0; i < chain.size(); ++i) {
    std::memset(page, 0, kPageSize);
    put_word_le(page, kTextPageLinkOffset, i + 1 < chain.size() ? chain[i + 1] : 0);
    const size_t start = i * kTextPageDataBytes;
    size_t length = stream.size() - start;
    if (length > static_cast<size_t>(kTextPageDataBytes)) length = kTextPageDataBytes;
    std::memcpy(page + kTextPageDataOffset, stream.data() + start, length);
    if (int16_t e = write_page(handle, chain[i], page)) return e;
  }

  // What is left of the old chain goes on the free list.
  for (size_t i = reused; i < old_chain.size(); ++i) {
    if (page_taken(allocator, old_chain[i])) continue;
    std::memset(page, 0, kPageSize);
    put_word_le(page, kTextPageLinkOffset, get_uword(first_page, kIndexFreeListOffset));
    if (int16_t e = write_page(handle, old_chain[i], page)) return e;
    put_word_le(first_page, kIndexFreeListOffset, old_chain[i]);
  }

  put_word_le(index_page, offset, chain.front());
  index_page[offset + 2] = line_count;
  index_page[offset + 3] = window.top;
  index_page[offset + 4] = window.bottom;
  index_page[offset + 5] = window.left;
  index_page[offset + 6] = window.right;
  index_page[offset + 7] = window.frame_style;
  if (index_page != first_page) {
    if (int16_t e = write_page(handle, index_number, index_page)) return e;
  }
  return write_page(handle, 1, first_page);
}

int16_t write_message_lines(int16_t handle, int16_t n, const MessageWindow& window,
                            const char* const* lines, int16_t count) {
  if (count < 0 || count > 255) return kWriteBadItem;
  std::vector<MessageItem> items(static_cast<size_t>(count));
  for (int16_t i = 0; i < count; ++i) {
    items[i].text = lines[i];
    items[i].marker = count == 1 ? kMarkerOnlyLine
                      : i + 1 == count ? kMarkerLastLine
                                       : kMarkerLine;
  }
  return write_message_items(handle, n, window, static_cast<uint8_t>(count), items.data(),
                             count);
}

}  // namespace vrn
