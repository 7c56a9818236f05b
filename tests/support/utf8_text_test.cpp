/*
 * Checks the conversion of raw bytes to UTF-8 with a single table of byte strings and the text
 * expected for them. Input that is well-formed UTF-8 is kept as such, other input is read whole as
 * Latin-1, and in both readings certain control characters become the replacement character.
 */
#include "support/utf8_text.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(Utf8Text, BytesBecomeWellFormedUtf8ByOneRule) {
  const std::string r(kReplacementCharacter);
  struct Case {
    const char* name;
    // A std::string rather than a C string, so the NUL case, built with a length of 3, keeps the
    // "B" behind its NUL.
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain text", "CHANNEL 1:  N00E", "CHANNEL 1:  N00E"},
      {"empty", "", ""},
      {"Latin-1 letters", "SE\xD1OR 38\xB0N", "SE\xC3\x91OR 38\xC2\xB0N"},
      {"Latin-1 at the top", "\xFF\xA0", "\xC3\xBF\xC2\xA0"},
      {"UTF-8 kept", "ALLUVI\xC3\xB3N \xE2\x82\xAC \xF0\x9F\x8C\x8B",
       "ALLUVI\xC3\xB3N \xE2\x82\xAC \xF0\x9F\x8C\x8B"},
      // One byte that is no UTF-8 makes the whole text Latin-1.
      {"mixed", "\xC3\xB3 \xF3", "\xC3\x83\xC2\xB3 \xC3\xB3"},
      {"UTF-8 cut short", "A\xC3", "A\xC3\x83"},
      {"overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0" + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4" + r + r + r},
      // Controls XML forbids, and those that show as nothing, are shown replaced.
      {"NUL", std::string("A\0B", 3), "A" + r + "B"},
      {"C0 controls", "\x01\x0B\x0C\x1A\x1B[31m", r + r + r + r + r + "[31m"},
      {"DEL and C1 as Latin-1", "\x7F\x85\x9F", r + r + r},
      {"C1 as UTF-8", "\xC2\x85", r},
      {"non-characters", "\xEF\xBF\xBE\xEF\xBF\xBF", r + r},
      {"tab kept", "A\tB", "A\tB"},
      {"CR and LF", "A\r\nB", "A" + r + r + "B"},
  };
  // The surrogate row shows both steps: ED A0 80 is not well-formed, so ED and A0 become the
  // Latin-1 characters C3 AD and C2 A0, while 80 is a control there and is replaced.
  for (const Case& c : cases) EXPECT_EQ(utf8_text(c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace quintrel
