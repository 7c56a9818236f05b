// The V3 conversion: a response-spectra file is read from its start, every channel's
// spectra kept in a spectra temporary file and its headers in a header file,
// then one spectra column file is written per spectrum kind the file holds.
#pragma once

#include <span>
#include <string>

namespace quintrel {

struct Run;
class CommandRunner;

/// Converts the V3 file `infile`; `runner` deletes the spectra temporary files.
int vol3_quintrel(Run& run, const std::string& infile, CommandRunner& runner, int ktest);

/// Converts the V3 files `inputs`, read in turn as one file, into spectra files named
/// from `base`.
int vol3_quintrel(Run& run, std::span<const std::string> inputs, const std::string& base,
                  CommandRunner& runner, int ktest);

}  // namespace quintrel
