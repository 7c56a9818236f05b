// The index page of a batch run with "--plot": one row per FILE, in command-line
// order, with its volume kind, channel count and status, linking the record's
// own plot page where its folder holds one.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace quintrel {

class FileSystem;
struct FileId;
struct FileReport;

/// The index page's name, in the batch's output directory.
inline constexpr char kBatchIndexName[] = "index.html";

/// For each report, the link from the index to its record's page ("CIWLT_V2/ciwlt.html"),
/// or "" where `dir`, the batch's output directory, holds no such page.
std::vector<std::string> record_pages(FileSystem& dir, const std::vector<FileReport>& reports);

/// The page's text for `reports`; `pages[i]`, when not empty, is the link of report i's
/// record page, relative to the index.
std::string batch_index_html(const std::vector<FileReport>& reports,
                             const std::vector<std::string>& pages);

/// Writes the page into `dir` (under a temporary name, then renamed), by the rule of every
/// output with `inputs` never written; the reason when it could not be written, or "".
std::string write_batch_index(FileSystem& dir, const std::vector<FileReport>& reports,
                              std::span<const FileId> inputs = {});

}  // namespace quintrel
