// A check of a finished zip file, read with libzip: every part must
// inflate to its stated size and checksum, and every XML part must be
// well-formed XML to its end. The workbook library does not see that a write
// of its own temporary files failed (a full disk), and would zip what it had:
// a workbook whole to the zip reader but cut short inside, or with a stretch
// lost inside: so the rows and cells of each sheet are counted too.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace quintrel {

class ZipContainer;

/// What a sheet's part must hold: its rows and cells, each an element of its own.
struct SheetCount {
  long rows = 0;
  long cells = 0;
};

/// Reads the zip file `zip`, telling `step` the bytes inflated so far of all; "" when every part is
/// whole and each part named in `sheets` holds its rows and cells, else what is wrong ("part
/// sheet3.xml was cut short", "part sheet1.xml is not well-formed XML (line 2: not well-formed
/// (invalid token))").
std::string zip_fault(const ZipContainer& zip, const std::map<std::string, SheetCount>& sheets,
                      const std::function<void(long long done, long long all)>& step = {});

}  // namespace quintrel
