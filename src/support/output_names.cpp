// A folder of downloads may be read-only or on another disk: the outputs stay
// with the log and the header files in the current directory.
#include "support/output_names.h"

namespace quintrel {

OutputNames output_names(const std::string& infile) {
  std::size_t cut = infile.find_last_of("/\\");
  std::string file = cut == std::string::npos ? infile : infile.substr(cut + 1);
  return OutputNames{file.substr(0, file.find('.'))};
}

}  // namespace quintrel
