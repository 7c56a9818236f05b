// Two small helpers of the V3 conversion: finding a word standing on its own in a
// lower-cased line (the spectrum kind names, "fourier"), and turning the status
// of a read of a V3 file into its message.
#pragma once

#include <string>
#include <string_view>

namespace quintrel {

struct Run;

/// True when `key` stands in `text` as a word of its own: its neighbours are the
/// start or end of the text or one of blank, ",", ";", ":". Trailing blanks of
/// both are ignored; the test is case-sensitive; a blank key is never found.
bool present_in_string(std::string_view key, std::string_view text);

/// The line err_check logs: `msg` + " =" + `ival` in 5 + ", should be =" + `iexpect` in 5,
/// or "Error writing err msg in err_check" when `msg` is too long for 82 characters.
std::string err_check_line(int ival, int iexpect, std::string_view msg);

/// Logs err_check_line when `ival` differs from `iexpect`, followed by `where` (the line
/// saying where, when not empty); with `action` "stop" both are failure messages and the
/// run then ends with the stop message "Stopping..". Returns 0.
int err_check(Run& run, int ival, int iexpect, std::string_view msg, std::string_view action,
              std::string_view where = {});

}  // namespace quintrel
