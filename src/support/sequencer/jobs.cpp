/*
 * Runs each job at once and calls the failure it returns.
 */
#include "support/sequencer/jobs.h"

#include "platform/text_file.h"

namespace quintrel {

void InTurnJobs::hand_over(TextReader& in, FileJob job) {
  JobFailure failed = job.work(in, *job.out);
  if (failed) failed();
}

}  // namespace quintrel
