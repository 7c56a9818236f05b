// The one-line answer to "--version" of both programs.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

/// "<program> <release> (format v2.5 1/14)": the release of this build and the format version text.
std::string version_line(std::string_view program);

}  // namespace quintrel
