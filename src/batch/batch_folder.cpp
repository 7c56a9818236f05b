/*
 * Names, marks, places and clears the output folders of a batch, with the file system as the only
 * state between calls. A conversion works in a hidden folder whose name ends in the process id;
 * write_marker records its facts there, and place_folder then renames it to its final name. On a
 * later look, folder_state takes the marker as proof of completion and reads the facts back.
 * Folders left by a batch that was broken off are recognised by temp_owner and deleted by
 * remove_stale_temps. The marker has to be written before the folder is placed, so that a finished
 * name never shows a half-made result as done.
 */
#include "batch/batch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "batch/batch_report.h"

namespace quintrel {

namespace {

constexpr std::string_view kTempWord = ".quintrel-tmp-";
// Must be as long as kTempWord: temp_owner skips kTempWord.size() characters for either word to
// reach the digits.
constexpr std::string_view kOldWord = ".quintrel-old-";

std::string error_text(int err) {
  return std::error_code(err, std::generic_category()).message();
}

// lstat does not follow a link, so a link to a folder gives false and is neither removed nor
// replaced as a folder.
bool is_dir_not_link(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder next to `folder` that an old one is moved to while a new one takes its name.
std::string old_folder(const std::string& folder) {
  // The process id at the end lets temp_owner recognise the folder if it is left behind: for
  // process 123, "out/A_V2" steps aside to "out/.A_V2.quintrel-old-123".
  std::size_t slash = folder.find_last_of('/');
  std::string parent = slash == std::string::npos ? "" : folder.substr(0, slash);
  std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return below(parent, "." + name + std::string(kOldWord) + std::to_string(::getpid()));
}

}  // namespace

std::string folder_name(const std::string& file_name) {
  std::string name = file_name;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

std::string below(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string temp_folder(const std::string& parent, const std::string& name, long pid) {
  return below(parent, "." + name + std::string(kTempWord) + std::to_string(pid));
}

long temp_owner(const std::string& entry) {
  if (entry.size() < 2 || entry[0] != '.') return 0;
  std::size_t at = entry.rfind(kTempWord);
  if (at == std::string::npos) at = entry.rfind(kOldWord);
  if (at == std::string::npos || at < 2) return 0;  // the folder's own name is not empty
  std::string digits = entry.substr(at + kTempWord.size());
  // Nine digits at most keep the number within a pid_t, and refusing a leading 0 leaves 0 free to
  // mean "not one of ours". So ".A.quintrel-tmp-123" gives 123, while "-0123" at the end gives 0.
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Folders with this process's own id count as stale, so this must run before the batch makes its
// temporary folders in `parent`. The count returned is of folders really removed.
int remove_stale_temps(const std::string& parent) {
  std::string dir = parent.empty() ? "." : parent;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  // The paths are gathered first and removed after the listing is closed, so the folder does not
  // change while it is being read.
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    long pid = temp_owner(e->d_name);
    if (pid == 0) continue;
    // A folder of a batch that still runs is its own; a pid taken again by this batch
    // can only be left over from an earlier one.
    bool gone = pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
    if (gone) stale.push_back(below(parent, e->d_name));
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& path : stale) {
    if (is_dir_not_link(path) && remove_tree(path)) ++removed;
  }
  return removed;
}

// Tries up to 200 times, 5 ms apart, so about a second in waits before it gives up. A path that
// does not exist counts as removed.
bool remove_tree(const std::string& path) {
  // A run that is being stopped may still add a file while the folder goes.
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (!ec && !std::filesystem::exists(std::filesystem::symlink_status(path))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

FolderState folder_state(const std::string& folder, FileReport& into) {
  struct stat st;
  // Only a name that is surely free is kAbsent; any other error, like a file or a link in that
  // place, gives kNotFolder.
  if (::lstat(folder.c_str(), &st) != 0)
    return errno == ENOENT ? FolderState::kAbsent : FolderState::kNotFolder;
  if (!S_ISDIR(st.st_mode)) return FolderState::kNotFolder;
  std::string marker = below(folder, kDoneMarker);
  if (::lstat(marker.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FolderState::kOther;
  std::ifstream in(marker);
  std::string first, line;
  if (!std::getline(in, first) || first != "quintrel-batch: conversion complete") {
    return FolderState::kOther;
  }
  // One figure or text a line, after its word and a blank.
  while (std::getline(in, line)) {
    // Only the first blank divides, so a value may contain blanks itself. Unknown words are
    // ignored, and a fact without a line leaves its field in `into` as it was.
    std::size_t blank = line.find(' ');
    std::string word = line.substr(0, blank);
    std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "volume") std::istringstream(value) >> into.nVol;
    if (word == "channels") std::istringstream(value) >> into.channels;
    if (word == "rows") into.rows = value;
    if (word == "station") into.record.station = value;
    if (word == "start") into.record.start_time = value;
    if (word == "components") into.record.components = value;
    if (word == "units") into.record.units = value;
    if (word == "peaks") into.record.peaks = value;
  }
  return FolderState::kDone;
}

bool write_marker(const std::string& folder, const FileReport& report) {
  std::ofstream out(below(folder, kDoneMarker), std::ios::binary | std::ios::trunc);
  out << "quintrel-batch: conversion complete\n"
      << "volume " << report.nVol << "\nchannels " << report.channels << '\n';
  if (!report.rows.empty()) out << "rows " << report.rows << '\n';
  const std::pair<const char*, const std::string*> texts[] = {
      {"station", &report.record.station},
      {"start", &report.record.start_time},
      {"components", &report.record.components},
      {"units", &report.record.units},
      {"peaks", &report.record.peaks}};
  for (const auto& [word, text] : texts) {
    // A line end in a text would end its line early.
    if (!text->empty() && text->find_first_of("\r\n") == std::string::npos) {
      out << word << ' ' << *text << '\n';
    }
  }
  // Failures to open, write or flush all stay in the stream's state, so the one test after closing
  // finds them.
  out.close();
  return !out.fail();
}

std::string place_folder(const std::string& temp, const std::string& folder, bool replace,
                         std::string& leftover) {
  leftover.clear();
  if (replace && is_dir_not_link(folder)) {
    // The exchange is a single step, so the name `folder` exists throughout. Afterwards `temp`
    // holds the old content, which is handed back in `leftover` for the caller.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) {
      leftover = temp;  // now the old folder
      return "";
    }
    // Where the two cannot be exchanged at once, the old one steps aside first.
    std::string old = old_folder(folder);
    if (::rename(folder.c_str(), old.c_str()) != 0) {
      return "cannot replace output folder " + folder + ": " + error_text(errno);
    }
    if (::rename(temp.c_str(), folder.c_str()) != 0) {
      // The error is saved before the old folder is moved back, since that rename may overwrite
      // errno.
      int err = errno;
      ::rename(old.c_str(), folder.c_str());
      return "cannot replace output folder " + folder + ": " + error_text(err);
    }
    leftover = old;
    return "";
  }
  // This refuses to replace anything, so whatever took the name since it was last looked at is
  // kept.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) {
    return "";
  }
  int err = errno;
  // These errors mean that the kernel or file system lacks the flag. A plain rename would silently
  // replace an empty folder, so the name is looked up first.
  if (err == EINVAL || err == ENOSYS) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) == 0)
      err = EEXIST;
    else if (::rename(temp.c_str(), folder.c_str()) == 0)
      return "";
    else
      err = errno;
  }
  // ENOTEMPTY can come from the plain rename, when a folder with content took the name after the
  // lookup.
  if (err == EEXIST || err == ENOTEMPTY) return "output folder " + folder + " appeared meanwhile";
  return "cannot name output folder " + folder + ": " + error_text(err);
}

}  // namespace quintrel
