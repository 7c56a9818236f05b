// nextlu walks a candidate number upward and never goes back, so a number is
// handed out once per run. opnfil checks name and unit first, then hands the
// request to the function of its six-letter mode word; every failure is logged
// here, and the failure digit of the control code decides whether it also ends
// the run.
#include "support/file_opener.h"

#include <cerrno>
#include <optional>

#include "platform/interrupt.h"
#include "platform/output_rule.h"
#include "platform/stop.h"
#include "support/fixed_io/fixed_io.h"
#include "support/run.h"
#include "support/text.h"
#include "support/where.h"

namespace quintrel {

int FileOpener::nextlu() {
  for (; next_ <= kLastUnit; ++next_) {
    if (!run_.units.is_open(next_)) return next_++;
  }
  run_.log.error("Fatal err in nextlu(), no unit available");
  stop_run("Stop - Program terminated.");
}

void FileOpener::status_line(int err) {
  run_.log.error("  with run-time error:" + format_int(err, 6) + with_meaning(err));
}

std::span<const FileId> FileOpener::inputs() const {
  return run_.input_ids;
}

// Nothing is written to such a name, and the run cannot go on without the file.
void FileOpener::refuse_if(int err, const std::string& name, const std::string& path) {
  if (err != kErrNotRegular && err != kErrProtected) return;
  std::string what = unwritable(run_.fs, path, inputs());
  if (what.empty())
    what = err == kErrProtected ? "is the input file itself" : "is not a regular file";
  stop_run(refused_output(name, what) + "; stop", kFailureStatus, StopKind::kLogged);
}

std::string FileOpener::writable_name(const std::string& name) {
  OutputName out = check_output(run_.fs, name, inputs());
  if (!out.refusal.empty()) stop_run(out.refusal + "; stop", kFailureStatus, StopKind::kLogged);
  return out.path;
}

std::unique_ptr<TextWriter> FileOpener::writer_for(std::unique_ptr<ByteSink> sink,
                                                   const std::string& path) {
  return run_.units.make_writer(run_.outputs.track(std::move(sink), path), path);
}

bool FileOpener::ask_yes_no(std::string_view question) {
  while (!question.empty() && question.front() == '/') {
    run_.console.error_line("");
    question.remove_prefix(1);
  }
  run_.console.prompt(std::string(trim_right(question)) + " ");
  std::optional<std::string> reply = run_.console.read_reply();
  if (!reply) return false;  // no answer: nothing is replaced without consent
  char c = reply->empty() ? ' ' : (*reply)[0];
  return c != 'n' && c != 'N';
}

namespace {

// The mode word as opnfil reads it: its first six letters, the first upper-case.
std::string mode_word(std::string_view mode) {
  std::string word = lowered(fit(mode, 6));
  word[0] = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
  return word;
}

}  // namespace

void FileOpener::opnfil(int lu, std::string_view filnam, std::string_view mode, int kontrl,
                        int& opnErr, Use use) {
  if (same_text(filnam, "Set ktest")) {
    debug_ = kontrl;
    return;
  }
  Request r;
  r.lu = lu;
  r.name = std::string(trim_right(filnam));
  if (debug_ >= 2) {
    run_.console.line(">>In opnfil: lu,kontrl,mode,filnam" + format_int(lu, 4) +
                      format_int(kontrl, 4) + ", \"" + std::string(mode) + "\", \"" + r.name +
                      "\"");
  }
  r.overwrite = kontrl / 10;
  r.fail_digit = kontrl % 10;
  r.shown = fit(filnam, 60);
  r.use = use;
  std::string word = mode_word(mode);
  std::string kind(trim_right(word));

  // A temporary file spooled in memory is a file of the folder as any other; an output of
  // another kind takes its name once it is on the disk.
  std::string spooled = run_.temporaries.find(r.name);
  bool writing = kind == "Output" || kind == "Append" || kind == "In/out";
  if (!spooled.empty() && writing && use != kTemporary) {
    run_.temporaries.hand_over(spooled);
    spooled.clear();
  }
  int err = 0;
  std::unique_ptr<ByteSource> opened;
  bool as_spelled = true;
  if (!spooled.empty()) {
    if (kind == "Input") opened = run_.temporaries.open_read(spooled, err);
    r.path = spooled;
    r.found = true;
  } else {
    // An input of the name as spelled needs no lookup: most are opened so, and a lookup
    // costs the system a question per name. Only a name not there as spelled is looked up.
    if (kind == "Input") opened = run_.fs.open_read(r.name, err);
    // A temporary file the run made is found by the name it was made with: the column
    // files read them under another spelling, and a lookup lists the whole folder.
    std::string made;
    if (kind == "Input" && !opened && err == ENOENT) made = run_.outputs.temporary_named(r.name);
    if (!made.empty()) {
      opened = run_.fs.open_read(made, err);
      if (!opened) made.clear();
    }
    as_spelled = opened || (kind == "Input" && err != ENOENT && err != ENOTDIR);
    r.found = opened != nullptr;  // the lookup also tells whether the file is there
    r.path = !made.empty() ? made : as_spelled ? r.name : resolve_name(run_.fs, r.name, &r.found);
    // An output is checked before all else: the input, open on its own unit, is refused
    // as what it is.
    if (writing && r.found) writable_name(r.name);
  }

  opnErr = units_free(r);
  if (opnErr != kOpenOk) {
    if (r.fail_digit == 1) stop_run("Terminating in opnfil()");
    return;
  }

  if (kind == "Input") {
    opnErr = open_input(r, as_spelled, std::move(opened), err);
  } else if (kind == "In/out") {
    opnErr = open_in_out(r);
  } else if (kind == "Append") {
    opnErr = open_append(r);
  } else if (kind == "Output") {
    std::optional<int> code = open_output(r);
    opnErr = code.value_or(kOpenKept);
    if (!code) return;
  } else {
    run_.log.error("*Opnfil: Bad mode argument: " + word);
    if (r.fail_digit == 1) stop_run("Terminating");
    opnErr = kOpenFailed;
  }

  if (opnErr != kOpenOk && opnErr != kOpenAppendCreated && r.fail_digit == 1) {
    stop_run("Terminating in Opnfil on OpenErr");
  }
  if (debug_ >= 2) run_.console.line("<<Leaving opnfil, opnErr=" + format_int(opnErr, 4));
}

int FileOpener::units_free(const Request& r) {
  int code = kOpenOk;
  if (run_.units.name_open(r.path)) {
    code = kOpenNameInUse;
    run_.log.error("*Opnfil: Error - File already open: " + r.shown);
  }
  if (run_.units.is_open(r.lu)) {
    code += kOpenUnitInUse;
    run_.log.error("*Opnfil: Unit in use, cannot open file: " + r.shown);
  }
  return code;
}

int FileOpener::open_input(const Request& r, bool tried, std::unique_ptr<ByteSource> source,
                           int err) {
  if (!tried) {
    err = 0;
    source = run_.fs.open_read(r.path, err);
  }
  if (source && run_.interrupt) source = watched(std::move(source), *run_.interrupt);
  if (source) {
    run_.units.attach(r.lu, r.path, std::make_unique<TextReader>(std::move(source), r.path),
                      nullptr);
    return kOpenOk;
  }
  if (err == ENOENT || err == ENOTDIR) {
    run_.log.error("Opnfil: File to be opened not found: " + r.shown);
    return kOpenNotFound;
  }
  run_.log.error("*Opnfil: File open unsuccesful, file:" + r.shown);
  status_line(err);
  return kOpenFailed;
}

// Read from the start; what is written goes after the existing content.
int FileOpener::open_in_out(const Request& r) {
  int err = 0;
  run_.jobs->creating(r.path, r.found);
  auto sink = run_.fs.open_write(r.path, true, err);
  refuse_if(err, r.name, r.path);
  auto source = sink ? run_.fs.open_read(r.path, err) : nullptr;
  if (!source) {
    run_.log.error("*Opnfil: File open failed, file:" + r.shown);
    status_line(err);
    return kOpenFailed;
  }
  run_.units.attach(r.lu, r.path, std::make_unique<TextReader>(std::move(source), r.path),
                    writer_for(std::move(sink), r.path));
  return kOpenOk;
}

int FileOpener::open_append(const Request& r) {
  int code = kOpenOk;
  if (!r.found) {
    if (r.fail_digit == 1) {
      run_.log.error("*Opnfil: Append file missing:" + r.shown);
      stop_run("Terminating");
    }
    code = kOpenAppendCreated;
  }
  int err = 0;
  run_.jobs->creating(r.path, r.found);
  auto sink = run_.fs.open_write(r.path, true, err);
  refuse_if(err, r.name, r.path);
  if (!sink) {
    run_.log.error("*Opnfil: File append failed, file: " + r.shown);
    status_line(err);
    return kOpenFailed;
  }
  run_.units.attach(r.lu, r.path, nullptr, writer_for(std::move(sink), r.path));
  run_.news.opened(r.path);
  return code;
}

// Nothing is asked about a name the run would refuse to write: opnfil checked it.
std::optional<int> FileOpener::open_output(const Request& r) {
  int code = kOpenOk;
  if (r.found) {
    if (r.overwrite == 0 || r.overwrite == 1) {
      code = kOpenKept;
    } else if (r.overwrite == 2) {
      std::string q =
          "Output file \"" + std::string(trim_right(r.shown)) + "\" already exists.  Overwrite it?";
      if (!ask_yes_no(q)) {
        code = kOpenKept;
        if (r.fail_digit == 1) stop_run("Aborting.");
        if (r.fail_digit == 2) return std::nullopt;
      }
    } else if (r.overwrite != 4) {
      run_.log.error("*Opnfil: Invalid output overwrite option");
      code = kOpenFailed;
    }
  }
  if (code == kOpenKept) {
    run_.log.error("*Opnfil: Output file already exists, and overwrite not requested: " + r.shown);
  }
  if (code != kOpenOk) return code;

  int err = 0;
  run_.jobs->creating(r.path, r.found);
  auto sink = r.use == kTemporary ? run_.temporaries.create(r.path, err)
                                  : run_.fs.open_write(r.path, false, err);
  refuse_if(err, r.name, r.path);
  if (!sink) {
    run_.log.error("*Opnfil: Error opening for write: " + r.shown);
    status_line(err);
    return kOpenKept;
  }
  if (r.use == kTemporary) run_.outputs.add_temporary(r.path);
  run_.units.attach(r.lu, r.path, nullptr, writer_for(std::move(sink), r.path));
  run_.news.opened(r.path);
  return kOpenOk;
}

}  // namespace quintrel
