// The release number comes from the build (the project version); the format
// version text is the one the identification line and the usage text carry.
#include "driver/version.h"

#include "driver/command_line.h"
#include "support/text.h"

#ifndef QUINTREL_VERSION
#error "QUINTREL_VERSION names the release; the build defines it"
#endif

namespace quintrel {

std::string version_line(std::string_view program) {
  return std::string(program) + " " + QUINTREL_VERSION + " (format " +
         std::string(trim_right(kVersionText)) + ")";
}

}  // namespace quintrel
