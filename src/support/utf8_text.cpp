// A text is taken as UTF-8 only when all of it is well-formed UTF-8 (no overlong
// forms, no surrogates, nothing past U+10FFFF): a Latin-1 text seldom is, since
// its accented letters would have to come in the exact pairs UTF-8 uses.
#include "support/utf8_text.h"

#include <cstdint>

namespace quintrel {

namespace {

// The code point of the well-formed UTF-8 sequence at `at` and its length, or a
// length of 0 when none starts there.
std::uint32_t decode(std::string_view t, std::size_t at, std::size_t& len) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(t[at + i]); };
  unsigned char b = byte(0);
  len = 0;
  if (b < 0x80) {
    len = 1;
    return b;
  }
  std::size_t n = b >= 0xC2 && b <= 0xDF   ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
  if (n == 0 || at + n > t.size()) return 0;
  std::uint32_t cp = b & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  bool shortest = (n == 3 && cp >= 0x800) || (n == 4 && cp >= 0x10000) || n == 2;
  if (!shortest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  len = n;
  return cp;
}

bool is_utf8(std::string_view t) {
  for (std::size_t at = 0, len = 0; at < t.size(); at += len) {
    decode(t, at, len);
    if (len == 0) return false;
  }
  return true;
}

void append_code_point(std::string& out, std::uint32_t cp) {
  if ((cp < 0x20 && cp != '\t') || (cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF) {
    out.append(kReplacementCharacter);
  } else if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void append_utf8_text(std::string& out, std::string_view bytes) {
  if (!is_utf8(bytes)) {
    for (char c : bytes) append_code_point(out, static_cast<unsigned char>(c));
    return;
  }
  for (std::size_t at = 0, len = 0; at < bytes.size(); at += len) {
    append_code_point(out, decode(bytes, at, len));
  }
}

std::string utf8_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_utf8_text(out, bytes);
  return out;
}

}  // namespace quintrel
