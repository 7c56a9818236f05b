// The index page of a batch run with "--plot": one row per FILE, in command-line
// order, with its volume kind, channel count and status, linking the record's
// own plot page where the conversion ended well.
#pragma once

#include <string>
#include <vector>

namespace quintrel {

class FileSystem;
struct FileReport;

/// The index page's name, in the batch's output directory.
inline constexpr char kBatchIndexName[] = "index.html";

/// The page's text for `reports`; `pages[i]`, when not empty, is the link of report i's
/// record page, relative to the index.
std::string batch_index_html(const std::vector<FileReport>& reports,
                             const std::vector<std::string>& pages);

/// Writes the page into `dir` (under a temporary name, then renamed); the reason
/// when it could not be written, or "".
std::string write_batch_index(FileSystem& dir, const std::vector<FileReport>& reports,
                              const std::vector<std::string>& pages);

}  // namespace quintrel
