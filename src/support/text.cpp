// Only the ASCII letters change case: bytes above 127 belong to whatever code
// page the file was written in and are left alone.
#include "support/text.h"

#include <algorithm>
#include <charconv>

namespace quintrel {

void lower_case(std::string& text) {
  for (char& c : text) {
    // In ASCII the two cases lie 32 apart: 'A' (65) becomes 'a' (97).
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

void upper_case(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
}

std::string lowered(std::string_view text) {
  std::string copy(text);
  lower_case(copy);
  return copy;
}

// Lowers each pair of bytes as it goes, without the two copies lowered() would make.
bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Only blanks go; tabs and line ends stay. The result is a view into the caller's characters, so
// they must outlive it.
std::string_view trim_right(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::string_view trim(std::string_view text) {
  text = trim_right(text);
  std::size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  return text.substr(b);
}

std::string fit(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, std::min(n, text.size())));
  out.resize(n, ' ');
  return out;
}

std::string zero_padded(int value, int digits) {
  std::string s = std::to_string(value);
  // The test keeps digits - s.size() from wrapping below zero; a longer number stays whole, so
  // 1234 at 3 digits gives "1234".
  if (static_cast<int>(s.size()) < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

std::vector<std::string> wrap_at_commas(std::string_view text, std::size_t width,
                                        std::string_view indent) {
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  // The second test lets empty text through once, which gives one empty line.
  while (at < text.size() || lines.back().empty()) {
    std::size_t comma = text.find(", ", at);
    std::size_t end = comma == std::string_view::npos ? text.size() : comma + 1;  // keeps ","
    std::string_view piece = text.substr(at, end - at);
    std::string& line = lines.back();
    // The 1 counts the joining blank. With width 5, "a, b, c" fills "a, b," (2 + 1 + 2 = 5), then
    // "c" would need 7 and starts a new line.
    if (line.empty() || line.size() + 1 + piece.size() <= width) {
      if (!line.empty()) line += ' ';
      line += piece;
    } else {
      lines.push_back(std::string(indent) + std::string(piece));
    }
    at = end + 1;  // past the blank after the comma
    if (end == text.size()) break;
  }
  return lines;
}

bool same_text(std::string_view text, std::string_view word) {
  return trim_right(text) == trim_right(word);
}

std::string shortest_text(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no closing null, so the end pointer sets the length.
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace quintrel
