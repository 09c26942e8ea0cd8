// Index look-up and line list of one message; see message_reader.h.
#include "vrnlib/help/message_reader.h"

#include <cstring>
#include <new>

#include "vrnlib/base/block_io.h"
#include "vrnlib/base/byte_fields.h"
#include "vrnlib/diag/heap.h"

namespace vrn {

namespace {

// Reads a page into a cleared buffer, so a short last page reads as zeros.
// True when at least one byte came back.
bool read_page_cleared(int16_t handle, uint16_t page, uint8_t* buffer) {
  std::memset(buffer, 0, kPageSize);
  if (page == 0) return false;
  return read_page(handle, page, buffer) > 0;
}

// The item stream of one message, byte by byte across its text pages.
struct ItemStream {
  int16_t handle = 0;
  uint8_t page[kPageSize] = {};
  int position = kPageSize;  // next byte in `page`
  int pages_read = 0;
  bool ended = false;
};

bool open_item_stream(ItemStream* s, int16_t handle, uint16_t first_page) {
  s->handle = handle;
  if (!read_page_cleared(handle, first_page, s->page)) return false;
  s->pages_read = 1;
  s->position = kTextPageDataOffset;
  return true;
}

// The next stream byte, or -1 at the end of the chain (or of the bound).
int next_stream_byte(ItemStream* s) {
  if (s->ended) return -1;
  if (s->position >= kPageSize) {
    uint16_t next = get_uword(s->page, kTextPageLinkOffset);
    if (next == 0 || s->pages_read >= kMaxTextPages ||
        !read_page_cleared(s->handle, next, s->page)) {
      s->ended = true;
      return -1;
    }
    ++s->pages_read;
    s->position = kTextPageDataOffset;
  }
  return s->page[s->position++];
}

HelpLine* new_line() {
  void* memory = allocate_cleared(1, sizeof(HelpLine), 0);
  return new (memory) HelpLine();
}

// Text up to the first NUL, at most kMaxLineLength characters.
void set_line_text(HelpLine* line, const uint8_t* text, int length) {
  int n = 0;
  while (n < length && n < kMaxLineLength && text[n] != 0) {
    line->text[n] = static_cast<char>(text[n]);
    ++n;
  }
  line->text[n] = '\0';
}

}  // namespace

int16_t find_message_entry(int16_t handle, int16_t n, MessageEntry* entry) {
  if (n < 1) return 1;
  uint8_t page[kPageSize];
  if (!read_page_cleared(handle, 1, page)) return 1;
  const int steps = (n - 1) / kIndexEntriesPerPage;
  for (int i = 0; i < steps; ++i) {
    uint16_t next = get_uword(page, kIndexNextIndexOffset);
    if (next == 0 || !read_page_cleared(handle, next, page)) return 1;
  }
  const int offset = kIndexEntryBytes * ((n - 1) % kIndexEntriesPerPage);
  MessageEntry e;
  e.first_page = get_uword(page, offset);
  e.line_count = page[offset + 2];
  e.top = page[offset + 3];
  e.bottom = page[offset + 4];
  e.left = page[offset + 5];
  e.right = page[offset + 6];
  e.frame_style = page[offset + 7];
  if (e.first_page == 0) return 1;
  *entry = e;
  return 0;
}

int16_t read_message(int16_t handle, int16_t n, HelpMessage* message) {
  *message = HelpMessage();
  MessageEntry entry;
  if (find_message_entry(handle, n, &entry) != 0) return 1;
  ItemStream* stream = new (allocate(sizeof(ItemStream), 0)) ItemStream();
  if (!open_item_stream(stream, handle, entry.first_page)) {
    release_memory(stream, 0);
    return 1;
  }
  message->entry = entry;
  HelpLine* first = new_line();
  first->next = first->prev = first;
  message->first = first;
  message->line_total = 1;

  HelpLine* current = first;
  bool inside_page = false;
  uint8_t text[255];
  while (true) {
    int marker = next_stream_byte(stream);
    if (marker < 0 || marker == kMarkerEnd) break;
    int length = next_stream_byte(stream);
    if (length < 0) break;
    int got = 0;
    while (got < length) {
      int b = next_stream_byte(stream);
      if (b < 0) break;
      text[got++] = static_cast<uint8_t>(b);
    }
    if (got < length) break;  // an item cut off by the end of the chain is dropped

    char mark;
    if (marker == kMarkerLastLine) {
      mark = kMarkPageLast;
      inside_page = false;
    } else if (marker == kMarkerOnlyLine) {
      mark = kMarkPageLast;
    } else if (marker == kMarkerLine) {
      if (inside_page) {
        mark = kMarkPageMiddle;
      } else {
        mark = kMarkPageFirst;
        inside_page = true;
      }
    } else {
      continue;  // not a line item: skipped whole
    }

    if (mark == kMarkPageFirst || marker == kMarkerOnlyLine) {
      set_line_text(current, text, length);
      current->mark = mark;
    } else {
      if (message->line_total >= kMaxLines) break;
      HelpLine* line = new_line();
      set_line_text(line, text, length);
      line->mark = mark;
      line->prev = current;
      line->next = current->next;
      current->next->prev = line;
      current->next = line;
      current = line;
      ++message->line_total;
    }
  }
  release_memory(stream, 0);

  const char* head = first->text;
  const size_t head_length = std::strlen(head);
  if (head_length > static_cast<size_t>(kTitleStart)) {
    size_t count = head_length - kTitleStart;
    if (count > static_cast<size_t>(kTitleLength)) count = kTitleLength;
    std::memcpy(message->title, head + kTitleStart, count);
    message->title[count] = '\0';
  }
  return 0;
}

void release_message(HelpMessage* message) {
  HelpLine* line = message->first;
  if (line != nullptr) {
    line->prev->next = nullptr;  // open the ring
    while (line != nullptr) {
      HelpLine* next = line->next;
      release_memory(line, 0);
      line = next;
    }
  }
  message->first = nullptr;
  message->line_total = 0;
}

}  // namespace vrn
