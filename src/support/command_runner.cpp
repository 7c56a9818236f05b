// Only "del PATTERN" is understood, and only for the current directory: a
// pattern naming another directory is refused rather than guessed at.
#include "support/command_runner.h"

#include "platform/file_system.h"
#include "support/output_files.h"
#include "support/temporary_files.h"
#include "support/text.h"

namespace quintrel {

int FileDeleter::run(std::string_view command) {
  std::string_view c = trim(command);
  if (lowered(c.substr(0, 4)) != "del ") return 1;
  std::string_view pattern = trim(c.substr(4));
  if (pattern.empty() || pattern.find('/') != std::string_view::npos) return 1;
  std::vector<std::string> matching;
  for (const std::string& path : made_.temporaries()) {
    if (matches_pattern(path, std::string(pattern))) matching.push_back(path);
  }
  temporaries_.remove_all(matching);
  return 0;
}

}  // namespace quintrel
