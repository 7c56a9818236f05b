// The output folders of a batch on disk. A run works in a folder of a temporary
// name under the same parent (".CIWLT_V2.quintrel-tmp-<pid>"), which takes its
// final name only when the run has ended; a completed conversion is known by the
// marker file the batch writes into it last, before the rename.
#pragma once

#include <string>

namespace quintrel {

struct FileReport;

/// The marker file of a completed conversion.
inline constexpr const char* kDoneMarker = ".quintrel-batch-done";

/// The folder name of an input file name: its dots turned into underscores.
std::string folder_name(const std::string& file_name);

/// `dir`/`name`; `name` alone when `dir` is empty.
std::string below(const std::string& dir, const std::string& name);

/// Where the run of folder `name` under `parent` works: ".<name>.quintrel-tmp-<pid>".
std::string temp_folder(const std::string& parent, const std::string& name, long pid);

/// The pid in a name of the temporary shape (".<name>.quintrel-tmp-<pid>", or
/// "-old-" for a folder being replaced); 0 for any other name.
long temp_owner(const std::string& entry);

/// Removes the folders of the temporary shape in `parent` whose batch no longer runs;
/// returns how many went.
int remove_stale_temps(const std::string& parent);

/// Removes a folder and all it holds, trying again while files still appear in it.
bool remove_tree(const std::string& path);

/// What a folder holds, seen from a batch.
enum class FolderState { kAbsent, kDone, kOther, kNotFolder };

/// The state of `folder`; for kDone, the marker's volume, channels and rows go to `into`.
FolderState folder_state(const std::string& folder, FileReport& into);

/// Writes the marker of a completed conversion into `folder`; false when it cannot.
bool write_marker(const std::string& folder, const FileReport& report);

/// Gives `temp` the name `folder`; `replace`: an existing `folder` is replaced, and
/// `leftover` names where the old one now is, for the caller to remove; else an existing
/// `folder` is left as it is and the move fails. The reason when it fails, "" when done.
std::string place_folder(const std::string& temp, const std::string& folder, bool replace,
                         std::string& leftover);

}  // namespace quintrel
