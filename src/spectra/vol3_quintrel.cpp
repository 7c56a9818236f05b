/*
 * Ends the run through stop_run; no V3 file is read or written.
 */
#include "spectra/vol3_quintrel.h"

#include "support/run.h"
#include "support/stop.h"

namespace quintrel {

int vol3_quintrel(Run&, const std::string&, CommandRunner&, int) {
  stop_run("V3 files are not converted yet");
}

}  // namespace quintrel
