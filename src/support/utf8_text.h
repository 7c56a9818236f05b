// Texts of a record as the workbook and the plot page show them. A record's bytes
// are whatever its writer's machine used (plain ASCII, Latin-1 or a code page,
// now and then UTF-8); XML and HTML need well-formed UTF-8 without most control
// characters. The classic outputs keep the bytes as they came.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

/// The character that stands in for a byte or character that cannot be shown: U+FFFD.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

/// Appends `bytes` as UTF-8: a text that is well-formed UTF-8 as it is, any other
/// text each byte as the Latin-1 character it stands for (0xE9 gives "é"). Control
/// characters (below 0x20 except the tab, 0x7F to 0x9F) and the non-characters
/// U+FFFE and U+FFFF then become U+FFFD, so the text is fit for any XML part.
void append_utf8_text(std::string& out, std::string_view bytes);

/// `bytes` as append_utf8_text writes them.
std::string utf8_text(std::string_view bytes);

}  // namespace quintrel
