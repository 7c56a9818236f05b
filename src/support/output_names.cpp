// The directory part is taken from the name as the file system spells it, so
// outputs land beside the input even when the user typed other letters.
#include "support/output_names.h"

#include "support/file_system.h"

namespace quintrel {

OutputNames output_names(FileSystem& fs, const std::string& infile) {
  std::size_t cut = infile.find_last_of("/\\");
  std::size_t start = cut == std::string::npos ? 0 : cut + 1;
  OutputNames n;
  if (start > 0) {
    std::string resolved = resolve_name(fs, infile);
    std::size_t rcut = resolved.find_last_of("/\\");
    n.dir = rcut == std::string::npos ? infile.substr(0, start) : resolved.substr(0, rcut + 1);
  }
  std::string file = infile.substr(start);
  n.stem = file.substr(0, file.find('.'));
  return n;
}

}  // namespace quintrel
