// What one run did, as the run itself knows it: the command line, the batch's
// summary and the in-process conversion all report with it.
#pragma once

#include <string>
#include <vector>

namespace quintrel {

struct RunReport {
  int status = 0;    ///< the exit status
  int nVol = 0;      ///< volume number the input's first line names; 0 when none was read
  int channels = 0;  ///< header files written, one per channel
  std::string rows;  ///< rows per column file ("1000", "151/120"); empty when none
  std::vector<std::string> files;     ///< the files written whole and kept, in the order opened
  std::vector<std::string> messages;  ///< the lines the run showed; where kept
};

}  // namespace quintrel
