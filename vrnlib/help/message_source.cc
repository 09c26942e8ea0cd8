// Parser of the message source format; see message_source.h.
#include "vrnlib/help/message_source.h"

#include <charconv>

#include "vrnlib/help/message_format.h"

namespace vrn {

namespace {

// That is 36, so the longest heading is 16 + 38 = 54 characters and the title with its blanks fits
// characters 16 to 53.
constexpr int kMaxTitle = kTitleLength - 2;  // the title goes between two blanks
// The heading counts as a line, which leaves room for 254 text lines; the index entry holds the
// count in one byte.
constexpr int kMaxMessageLines = 255;

// Dropping "\r" as well lets a source with CRLF line ends parse like one with plain line feeds.
std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Splits off the next blank-separated word.
std::string_view next_word(std::string_view* rest) {
  *rest = trim_left(*rest);
  size_t end = 0;
  while (end < rest->size() && (*rest)[end] != ' ' && (*rest)[end] != '\t') ++end;
  std::string_view word = rest->substr(0, end);
  rest->remove_prefix(end);
  return word;
}

// The whole word must be the number: "12x" stops short of the word's end and a value too large for
// int sets ec, so both fail. *value changes only on success.
bool parse_number(std::string_view word, int low, int high, int* value) {
  if (word.empty()) return false;
  int v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size() || v < low || v > high) return false;
  *value = v;
  return true;
}

bool printable(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
  return true;
}

// The checks that need the whole message.
bool check_message(const SourceMessage& m, std::string* error) {
  const MessageWindow& w = m.window;
  // Top 5 and bottom 7 is the tightest pair that passes, with row 6 for text. The left and right
  // test must come before text_width_of, whose result can be negative for a reversed window and
  // would turn huge as a size_t.
  if (w.bottom > 24 || w.right > 79 || w.bottom < w.top + 2 || w.right < w.left + 2) {
    *error = "window must lie on the screen with at least one text row and column";
    return false;
  }
  const std::vector<std::string> lines = stored_lines_of(m);
  if (lines.size() > static_cast<size_t>(kMaxMessageLines)) {
    *error = "more than 255 lines";
    return false;
  }
  const size_t width = static_cast<size_t>(text_width_of(w));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > width || lines[i].size() > static_cast<size_t>(kMaxLineLength)) {
      *error = (i == 0 ? std::string("heading with the title") : "line " + std::to_string(i)) +
               " is wider than the window's " + std::to_string(width) + " text columns";
      return false;
    }
  }
  return true;
}

}  // namespace

int text_width_of(const MessageWindow& w) {
  const int inside = w.right - w.left - 1;
  // Left 10, right 13: inside 2, column 11, width 12 - 11 + 1 = 2. With right 14 inside is 3 and
  // the text starts at column 12, so the width stays 13 - 12 + 1 = 2.
  const int column = inside <= 2 ? w.left + 1 : w.left + 2;
  return (w.right - 1) - column + 1;
}

std::vector<std::string> stored_lines_of(const SourceMessage& message) {
  std::vector<std::string> lines;
  // The title "Options" gives 16 + 1 + 7 + 1 = 25 characters. Without a title the heading is still
  // 18 blanks, so check_message refuses windows with fewer than 18 text columns.
  lines.push_back(std::string(kTitleStart, ' ') + " " + message.title + " ");
  lines.insert(lines.end(), message.text.begin(), message.text.end());
  return lines;
}

// Stops at the first error, leaving the messages read so far in *source, so only a result of 0
// makes them usable.
int parse_message_source(std::string_view text, MessageSource* source, std::string* error) {
  source->messages.clear();
  MessageWindow defaults{3, 19, 5, 74, 2};
  SourceMessage* current = nullptr;
  int line_number = 0;

  // Runs once a message is complete: only then is it known which blank lines are trailing and
  // which stand between text lines. Callers report a failure at the message's @message line, not
  // at the line being read.
  auto finish = [&]() -> bool {
    if (current == nullptr) return true;
    while (!current->text.empty() && current->text.back().empty()) current->text.pop_back();
    return check_message(*current, error);
  };

  while (!text.empty()) {
    ++line_number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without "\n" makes end npos; substr then takes the rest and this empties text,
    // which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = trim_right(line);

    if (!line.empty() && line.front() == '#') continue;
    if (!line.empty() && line.front() == '@') {
      std::string_view rest = line;
      const std::string_view word = next_word(&rest);
      // A blank line after @message is stored as text too, so a @title below it is refused and a
      // @window below it ends the message.
      const bool in_text = current != nullptr && !current->text.empty();
      if (word == "@message") {
        if (!finish()) return current->source_line;
        int n = 0;
        if (!parse_number(next_word(&rest), 1, 32767, &n) || !trim_left(rest).empty()) {
          *error = "@message needs one number from 1 to 32767";
          return line_number;
        }
        for (const SourceMessage& m : source->messages) {
          if (m.number == n) {
            *error = "message " + std::to_string(n) + " is defined twice";
            return line_number;
          }
        }
        // Growing the vector may move its elements, so the old current is invalid from here until
        // the next line sets it; finish has to run before this.
        source->messages.emplace_back();
        current = &source->messages.back();
        current->number = static_cast<int16_t>(n);
        current->window = defaults;
        current->source_line = line_number;
      } else if (word == "@window" || word == "@frame") {
        if (in_text) {  // after a message's text: defaults for the messages that follow
          if (!finish()) return current->source_line;
          current = nullptr;
        }
        // A message copied the defaults at its @message line, so changing them here does not touch
        // messages already read.
        MessageWindow& w = current != nullptr ? current->window : defaults;
        if (word == "@window") {
          int top, bottom, left, right;
          // Only ranges are checked here, which keeps the casts to uint8_t exact; whether top,
          // bottom, left and right fit together is checked by finish for each message using them.
          if (!parse_number(next_word(&rest), 0, 24, &top) ||
              !parse_number(next_word(&rest), 0, 24, &bottom) ||
              !parse_number(next_word(&rest), 0, 79, &left) ||
              !parse_number(next_word(&rest), 0, 79, &right) || !trim_left(rest).empty()) {
            *error = "@window needs TOP BOTTOM LEFT RIGHT (rows 0-24, columns 0-79)";
            return line_number;
          }
          w.top = static_cast<uint8_t>(top);
          w.bottom = static_cast<uint8_t>(bottom);
          w.left = static_cast<uint8_t>(left);
          w.right = static_cast<uint8_t>(right);
        } else {
          int style;
          if (!parse_number(next_word(&rest), 0, 5, &style) || !trim_left(rest).empty()) {
            *error = "@frame needs a style from 0 to 5";
            return line_number;
          }
          w.frame_style = static_cast<uint8_t>(style);
        }
      } else if (word == "@title") {
        if (current == nullptr || in_text) {
          *error = "@title belongs after @message and before the text";
          return line_number;
        }
        const std::string_view title = trim_left(rest);
        if (title.size() > static_cast<size_t>(kMaxTitle) || !printable(title)) {
          *error = "title must be printable and at most 36 characters";
          return line_number;
        }
        current->title = std::string(title);
      } else {
        *error = "unknown directive " + std::string(word);
        return line_number;
      }
      continue;
    }

    if (current == nullptr) {
      if (line.empty()) continue;
      *error = "text outside a message";
      return line_number;
    }
    if (!printable(line)) {
      *error = "text must be printable ASCII (no tabs)";
      return line_number;
    }
    current->text.emplace_back(line);
  }
  // No directive follows the last message, so its check happens here.
  if (!finish()) return current->source_line;
  return 0;
}

}  // namespace vrn
