// CSV records; see csv.h.
#include "data_io/csv.h"

namespace vrn::data_io {

std::string csv_field(std::string_view text) {
  bool quote = false;
  for (char c : text) quote = quote || c == ',' || c == '"' || c == '\r' || c == '\n' || c == ';' || c == '\t';
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) quote = true;
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csv_line(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) line += ',';
    line += csv_field(fields[i]);
  }
  line += "\r\n";
  return line;
}

std::string_view without_bom(std::string_view text) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  return text;
}

std::string_view first_line(std::string_view text) {
  text = without_bom(text);
  const size_t end = text.find_first_of("\r\n");
  return end == std::string_view::npos ? text : text.substr(0, end);
}

char detect_separator(std::string_view header_line) {
  int commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  for (char c : header_line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    commas += c == ',';
    semicolons += c == ';';
    tabs += c == '\t';
  }
  if (tabs > commas && tabs >= semicolons) return '\t';
  if (semicolons > commas) return ';';
  return ',';
}

bool CsvReader::next(std::vector<std::string>* fields, int* line, bool* unterminated) {
  fields->clear();
  *unterminated = false;
  // Blank lines are no records.
  while (at_ < text_.size() && (text_[at_] == '\r' || text_[at_] == '\n')) {
    if (text_[at_] == '\n' || (text_[at_] == '\r' && (at_ + 1 >= text_.size() || text_[at_ + 1] != '\n'))) ++line_;
    ++at_;
  }
  if (at_ >= text_.size()) return false;
  *line = line_;
  std::string field;
  bool quoted = false, was_quoted = false;
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if (quoted) {
      if (c == '"') {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
          field += '"';
          at_ += 2;
          continue;
        }
        quoted = false;
        ++at_;
        continue;
      }
      if (c == '\n') ++line_;
      field += c;
      ++at_;
      continue;
    }
    if (c == '"' && !was_quoted && field.find_first_not_of(' ') == std::string::npos) {
      field.clear();
      quoted = was_quoted = true;
      ++at_;
      continue;
    }
    if (c == separator_) {
      fields->push_back(std::move(field));
      field.clear();
      was_quoted = false;
      ++at_;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++at_;
      if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
      ++line_;
      break;
    }
    field += c;
    ++at_;
  }
  *unterminated = quoted;
  fields->push_back(std::move(field));
  return true;
}

}  // namespace vrn::data_io
