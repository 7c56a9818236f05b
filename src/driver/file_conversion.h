// One conversion in the caller's own process, as the program would make it in a
// folder of the caller's choosing: the input stays where it is, the process's
// current folder, standard streams and signals are left alone, and nothing is
// asked. What the run showed comes back in its report.
#pragma once

#include <string>

#include "driver/quintrel_run.h"

namespace quintrel {

struct ConversionRequest {
  std::string input;         ///< the volume file, anywhere
  std::string folder = ".";  ///< where the outputs and the log go; it exists
  bool overwrite = false;    ///< the "overwrite" word
  bool csv = false;
  bool xlsx = false;
  bool plot = false;
};

/// The log name of the program, as it is found in `folder` in any case; empty when the
/// folder holds none.
std::string existing_log(const std::string& folder);

/// Runs the conversion; its report's messages are the lines its console showed.
RunReport convert_file(const ConversionRequest& request);

}  // namespace quintrel
