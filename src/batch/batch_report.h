// What the batch tells about its inputs: the summary lines on standard output,
// the CSV table of --summary, and the progress line on a terminal.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

/// What a record says of itself, for --summary; each text empty when not known.
struct RecordFacts {
  std::string station;     ///< the station line as the log shows it
  std::string start_time;  ///< as the text header gives it
  std::string components;  ///< per channel, joined as `rows` is (kChannelJoin)
  std::string units;       ///< per channel its kinds' units (kKindJoin), channels as above
  std::string peaks;       ///< per channel its kinds' signed peaks, joined as the units
};

/// What became of one FILE, as the table's status column names it.
enum class FileStatus {
  kOk,           ///< converted by this batch
  kFailed,       ///< its run failed, or it could not be converted at all
  kSkipped,      ///< its folder is left alone: it holds no completed conversion, or is no folder
  kDoneEarlier,  ///< its folder holds a completed conversion of an earlier batch
  kNotStarted,   ///< the batch was stopped before its turn
  kPassedOver,   ///< a member of an archive that is no volume file (a read-me, a picture)
};

inline constexpr int kFileStatuses = 6;

struct FileReport {
  std::string file;    ///< as named on the command line
  std::string folder;  ///< its output folder under its final name
  FileStatus status = FileStatus::kNotStarted;
  int nVol = 0;         ///< volume kind named by the file's first line; 0 when unknown
  int channels = -1;    ///< header files its run wrote, one per channel; -1 when no run
  std::string rows;     ///< rows per column file ("1000", or "151/120" when they differ)
  std::string message;  ///< "ok", "done earlier", "not started", or why it failed or was skipped
  /// With --join: the other files of the record, as named, in command-line order.
  std::vector<std::string> more{};
  /// The file name the run's outputs are named from; empty: the last part of `file`.
  std::string named_from{};
  RecordFacts record{};  // a default, so the reports of tests may leave it out
};

/// The inputs of a report in a few words: `file`, and how many more there are.
std::string short_inputs(const FileReport& r);

/// All inputs of a report, joined by " + ".
std::string all_inputs(const FileReport& r);

/// What joins the channels' entries of a summary field, and a channel's kinds in an entry:
/// units hold "/" themselves.
inline constexpr std::string_view kChannelJoin = " / ";
inline constexpr std::string_view kKindJoin = "; ";

/// The channels' entries joined by kChannelJoin, or the one entry when all agree.
std::string joined_entries(const std::vector<std::string>& entries);

/// The name of a status in the table.
std::string_view status_word(FileStatus status);

/// The last stop or fatal message a run showed on its console: its final non-blank line
/// other than "*Terminating*" and the lines set in by two blanks that follow a message
/// (where it was met, the system's reason); empty when it showed none. A log text is
/// read the same way: a failed run's log ends with why.
std::string last_console_message(std::string_view console_text);

/// The summary lines, one per file, names padded to a common width.
std::vector<std::string> summary_lines(const std::vector<FileReport>& reports);

/// One field of a CSV row, untrimmed, as append_csv_text writes it: quoted when it holds a
/// comma, a quote or a line end, after an apostrophe when it reads as a formula.
std::string csv_field(std::string_view text);

/// The table of --summary: a heading row, then one row per file; CRLF line ends.
std::string summary_table(const std::vector<FileReport>& reports);

/// The one progress line, rewritten in place.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}
  /// `done` of `total` ended, `failed` of them failures; `waiting` conversions are still to
  /// come, and `converted` conversions took the `seconds` so far.
  void show(std::size_t done, std::size_t total, std::size_t failed, double seconds,
            std::size_t converted, std::size_t waiting);
  void finish();

 private:
  std::ostream& err_;
  std::size_t width_ = 0;
};

/// The progress line's text; the estimate of the rest comes once a conversion has ended.
std::string progress_text(std::size_t done, std::size_t total, std::size_t failed, double seconds,
                          std::size_t converted, std::size_t waiting);

}  // namespace quintrel
