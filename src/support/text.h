// Fixed-length text helpers. The program's texts are blank-padded fields; these
// helpers give std::string the same cut/pad and case rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

/// Lower-cases A-Z in place; every other byte stays.
void lower_case(std::string& text);
/// Upper-cases a-z in place; every other byte stays.
void upper_case(std::string& text);
/// Returns a lower-cased copy.
std::string lowered(std::string_view text);
/// True when the texts are equal once A-Z are lower-cased.
bool same_nocase(std::string_view a, std::string_view b);

/// True for 0-9 alone, whatever the locale.
inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

/// The text without its trailing blanks.
std::string_view trim_right(std::string_view text);
/// The text without leading and trailing blanks.
std::string_view trim(std::string_view text);
/// The text cut or blank-padded to exactly n characters.
std::string fit(std::string_view text, std::size_t n);
/// Characters [pos, pos+n) of text (0-based); shorter (or empty) where the text ends
/// first, and readers take the missing characters as blanks.
inline std::string_view field_view(std::string_view text, std::size_t pos, std::size_t n) {
  return pos >= text.size() ? std::string_view() : text.substr(pos, n);
}

/// A non-negative number as exactly `digits` digits with leading zeros ("007").
std::string zero_padded(int value, int digits);

/// The shortest decimal text that reads back as `value` (0.0065f gives "0.0065").
std::string shortest_text(float value);

/// The text broken after its commas (", ") into lines of at most `width` characters
/// where it can be, every line after the first beginning with `indent`.
std::vector<std::string> wrap_at_commas(std::string_view text, std::size_t width,
                                        std::string_view indent);

/// True when `text` equals `word` once trailing blanks of both are ignored.
bool same_text(std::string_view text, std::string_view word);

}  // namespace quintrel
