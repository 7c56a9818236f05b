// The analysis of a block's announcing line. The input is the line. A usable
// descriptor must give a read and a write format that the program's own format
// interpreter takes, with the same count and width, and the fields split from
// a data line must fit that width; a refused one must end a run through the
// error counter, never with anything else.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "doubles/memory_file_system.h"
#include "fuzz_check.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "volume/parse_format.h"

using quintrel::fuzz::require;

namespace {

void check_usable(const quintrel::FormatAnalysis& a, std::string_view line) {
  require(a.nperline >= 1 && a.nwidth >= 1, "a usable descriptor has a count and a width");
  require(static_cast<long>(a.nperline) * a.nwidth <= quintrel::kMaxDataLine,
          "a usable descriptor stays within the longest data line");
  require(a.compact.size() <= quintrel::kMaxDescriptor, "a usable descriptor is short");
  quintrel::RecordFormat read = quintrel::RecordFormat::parse(a.rdfmt);
  quintrel::RecordFormat write = quintrel::RecordFormat::parse(a.wrfmt);
  require(read.text_count() == a.nperline && read.text_width() == a.nwidth,
          "the read format moves nperline fields of nwidth");
  require(write.text_count() == 1 && write.text_width() == a.nwidth,
          "the write format moves one field of nwidth");
  std::vector<std::string_view> fields(static_cast<std::size_t>(a.nperline));
  read.split(line, fields);
  for (std::string_view f : fields) {
    require(f.size() <= static_cast<std::size_t>(a.nwidth), "a split field fits its width");
  }
}

// parse_format inside a run: it returns exactly when the analysis found no fault.
void check_in_run(std::string_view line, bool usable, int ktest) {
  quintrel::MemoryFileSystem fs;
  std::ostringstream out;
  std::istringstream in;
  quintrel::Console console(out, in);
  quintrel::FixedClock clock(quintrel::DateTime{1994, 1, 17, 4, 30, 55});
  quintrel::Run run(console, fs, clock);
  int nperline = 0, nwidth = 0;
  std::string rdfmt, wrfmt;
  bool returned = false;
  try {
    quintrel::parse_format(run, line, nperline, nwidth, rdfmt, wrfmt, ktest,
                           quintrel::Place{"input.v2", 9});
    returned = true;
  } catch (const quintrel::Stop&) {
  }
  require(returned == usable, "parse_format ends the run exactly for a refused descriptor");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  quintrel::FormatAnalysis a = quintrel::analyse_format(line, "line 9 of input.v2");
  bool usable = a.error.empty();
  if (usable) check_usable(a, line);
  check_in_run(line, usable, size % 2 == 0 ? 1 : 0);
  return 0;
}
