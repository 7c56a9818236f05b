// Options may stand anywhere among the files, and "--" ends them, so that a
// file whose name begins with "-" can still be named. A value may follow its
// option as the next word ("-j 4", "--summary t.csv") or be joined to it ("-j4",
// "--summary=t.csv").
#include "batch/batch_options.h"

namespace quintrel {

namespace {

// A whole number of conversions, 1 to 9999; 0 when the text is anything else.
int job_count(const std::string& text) {
  // Four digits at most keep n at 9999 or below, so the sum cannot overflow. "0" and "0000" pass
  // the loop but also give 0, which the caller refuses; "0008" gives 8.
  if (text.empty() || text.size() > 4) return 0;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The value of option `name`: joined to the word or the next word. False when missing.
bool option_value(std::span<const std::string> words, std::size_t& i, std::size_t name_len,
                  std::string& value) {
  // For "-j4" and a name_len of 2 the value is "4". For "-j" alone the next word is the value,
  // whatever it begins with, and `i` moves onto it so that the caller's loop does not read it
  // again as a file or an option.
  if (words[i].size() > name_len) {
    value = words[i].substr(name_len);
    return true;
  }
  if (i + 1 >= words.size()) return false;
  value = words[++i];
  return true;
}

}  // namespace

// Reading stops at the first error, with the words before it already stored, so `opts` is complete
// only when "" is returned. Where -j or -o is given twice, the later value replaces the earlier.
std::string parse_batch_options(std::span<const std::string> words, BatchOptions& opts) {
  bool options_done = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    // The size test comes before w[0], which keeps an empty word from being looked into. It also
    // makes a lone "-" a file name.
    if (options_done || w.size() < 2 || w[0] != '-') {
      opts.files.push_back(w);
    } else if (w == "--") {
      // Only the first "--" is dropped; a second one comes after options_done is set and is taken
      // as a file.
      options_done = true;
    } else if (w.compare(0, 2, "-j") == 0) {
      std::string value;
      if (!option_value(words, i, 2, value)) return "-j needs a number of conversions";
      opts.jobs = job_count(value);
      // 0 in opts.jobs means one conversion per processor, the default, so a typed 0 is refused
      // rather than passed on with that meaning.
      if (opts.jobs == 0) return "-j takes a number from 1 to 9999, not \"" + value + "\"";
    } else if (w.compare(0, 2, "-o") == 0) {
      if (!option_value(words, i, 2, opts.out_dir)) return "-o needs a directory";
      // An empty next word counts as a value for option_value, but an empty out_dir would mean the
      // current directory, so it is refused here.
      if (opts.out_dir.empty()) return "-o needs a directory";
    } else if (w == "--summary" || w.compare(0, 10, "--summary=") == 0) {
      // "--summary=" is 10 characters long, so a longer word carries its value after the sign.
      // Only the bare "--summary" takes the next word.
      if (w.size() > 10) {
        opts.summary = w.substr(10);
      } else if (w == "--summary" && i + 1 < words.size()) {
        opts.summary = words[++i];
      }
      if (opts.summary.empty()) return "--summary needs a file name";
    } else if (w == "--csv") {
      opts.csv = true;
    } else if (w == "--xlsx") {
      opts.xlsx = true;
    } else if (w == "--plot") {
      opts.plot = true;
    } else if (w == "--overwrite") {
      opts.overwrite = true;
    } else if (w == "--join") {
      opts.join = true;
    } else if (w == "--version") {
      opts.version = true;
    } else if (w == "-h" || w == "--help") {
      opts.help = true;
    } else {
      return "unknown option \"" + w + "\"";
    }
  }
  // The check waits until every word is read, so --help and --version work without a FILE, while
  // an unknown option beside them is still an error.
  if (opts.files.empty() && !opts.help && !opts.version) return "no FILE to convert";
  return "";
}

std::string batch_usage_line() {
  return "usage: quintrel-batch [-j N] [-o DIR] [--csv] [--xlsx] [--plot] [--overwrite] "
         "[--join] [--summary FILE] FILE...";
}

// Each string is one line without its line break, and the first is the synopsis shared with usage
// errors. A new option has to be added in the parser, in batch_usage_line and here.
std::vector<std::string> batch_help_lines() {
  return {
      batch_usage_line(),
      "Converts every FILE as the single program does, each in a folder of its own named",
      "from the file name with dots turned into underscores (CIWLT.V2 goes to CIWLT_V2/).",
      "A rerun skips the files whose folder holds a completed conversion.",
      "A FILE that is a zip archive is read in place: each volume file in it (in archives",
      "inside it too) is converted in a folder named from the archive and the member.",
      "  -j N            N conversions at once (default: one per processor)",
      "  -o DIR          put the output folders in DIR (default: the current directory)",
      "  --csv           also write the CSV twins of the column files (decimal commas: use --xlsx)",
      "  --xlsx          also write one workbook of every conversion",
      "  --plot          also write each record's plot page, and DIR/index.html linking them",
      "  --overwrite     convert every FILE again, replacing existing output folders",
      "  --join          convert the channel files of each record as one record, in a",
      "                  folder named from the first with its channel part dropped",
      "  --summary FILE  write a CSV table with one row per FILE",
      "  --version       show the version and stop",
      "Exit status: 0 when every file is converted, 1 when any failed or was left alone,",
      "2 for a usage error or two FILEs that would share a folder, 130 or 143 when stopped",
      "by SIGINT or SIGTERM.",
  };
}

}  // namespace quintrel
