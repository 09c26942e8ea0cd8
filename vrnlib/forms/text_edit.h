// The small text-editing routines on which the field editor's insert and
// delete operations rest.  Each works on a NUL-terminated text and returns
// a count, or a small negative code when an argument is refused (then the
// text is left as it was).
//
// The routines that make a text longer take the size of its buffer and
// refuse (rather than overrun it) when the result would not fit.
#pragma once

#include <cstdint>

namespace vrn {

// Inserts `count` copies of `character` at `index`; the rest moves right.
// Returns count; -2 index < 0, -1 count < 0, -3 index beyond the end,
// -4 the result would not fit in `size` bytes.
int16_t insert_repeated(int16_t index, int16_t count, char character, char* text, int16_t size);
// Appends `count` copies.  Returns count; -1 count < 0, -2 it would not fit.
int16_t append_repeated(int16_t count, char character, char* text, int16_t size);
// Removes the last `count` characters (all when count is not smaller than
// the length).  Returns the number removed; -1 count < 0.
int16_t cut_end(int16_t count, char* text);
// Replaces the last `count` characters (at most all) by blanks.  Returns
// the number blanked; -2 count < 0.
int16_t blank_end(int16_t count, char* text);
// Removes `count` characters at `index` (fewer at the end); the rest moves
// left.  Returns the number removed; -2 index < 0, -1 count < 0, -3 index
// beyond the end.
int16_t delete_at(int16_t index, int16_t count, char* text);
// 1 if the text is empty (or absent), else 0.
int16_t is_empty(const char* text);
// Copies at most `count` characters of the source and terminates.  Returns
// the number copied; -1 count < 0, -2 size <= 0, -3 count > size - 1.
int16_t copy_prefix(const char* source, char* destination, int16_t count, int16_t size);
// Copies at most `count` characters from index `start` of the source and
// terminates.  Returns the number copied; -1 start < 0, -2 size <= 0,
// -3 source shorter than start, -4 count < 0, -5 count > size - 1.
int16_t copy_middle(const char* source, char* destination, int16_t start, int16_t count,
                    int16_t size);
// Writes at most `count` characters of the source over the destination from
// `index`, never at or beyond size - 1 (so the terminator always fits), and
// terminates when it wrote past the old end.  Returns the number written;
// -1 index < 0, -2 size <= 0, -3 destination shorter than index, -4 count < 0.
int16_t overwrite_at(const char* source, char* destination, int16_t index, int16_t count,
                     int16_t size);
// overwrite_at with `count` copies of the character; -4 count outside 0-4999.
int16_t fill_at(char character, char* text, int16_t index, int16_t count, int16_t size);
// Index of the character in the list, or -1.
int16_t find_char(char character, const char* list);

}  // namespace vrn
