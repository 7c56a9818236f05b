// nextlu walks a candidate number upward and never goes back, so a number is
// handed out once per run. opnfil checks name and unit first, then acts on the
// six-letter mode word; every failure is logged here, and the failure digit of
// the control code decides whether it also ends the run.
#include "support/file_opener.h"

#include <cerrno>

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

void FileOpener::opnfil(int lu, std::string_view filnam, std::string_view mode, int kontrl,
                        int& opnErr, Use use) {
  if (same_text(filnam, "Set ktest")) {
    debug_ = kontrl;
    return;
  }
  std::string name(trim_right(filnam));
  if (debug_ >= 2) {
    run_.console.line(">>In opnfil: lu,kontrl,mode,filnam" + format_int(lu, 4) +
                      format_int(kontrl, 4) + ", \"" + std::string(mode) + "\", \"" + name + "\"");
  }
  int overwrite = kontrl / 10, fail_digit = kontrl % 10;
  std::string word = lowered(fit(mode, 6));
  word[0] = static_cast<char>(word[0] >= 'a' && word[0] <= 'z' ? word[0] - 32 : word[0]);
  std::string shown = fit(filnam, 60);
  std::string kind(trim_right(word));
  int err = 0;
  // An input of the name as spelled needs no lookup: most are opened so, and a lookup
  // costs the system a question per name. Only a name not there as spelled is looked up.
  std::unique_ptr<ByteSource> opened;
  bool as_spelled = false;
  if (kind == "Input") {
    opened = run_.fs.open_read(name, err);
    as_spelled = opened || (err != ENOENT && err != ENOTDIR);
  }
  bool found = opened != nullptr;  // the lookup also tells whether the file is there
  std::string path = as_spelled ? name : resolve_name(run_.fs, name, &found);

  // An output is checked before all else: the input, open on its own unit, is refused
  // as what it is.
  bool writing = kind == "Output" || kind == "Append" || kind == "In/out";
  if (writing && found) writable_name(name);

  opnErr = kOpenOk;
  if (run_.units.name_open(path)) {
    opnErr = kOpenNameInUse;
    run_.log.error("*Opnfil: Error - File already open: " + shown);
  }
  if (run_.units.is_open(lu)) {
    opnErr += kOpenUnitInUse;
    run_.log.error("*Opnfil: Unit in use, cannot open file: " + shown);
  }
  if (opnErr != kOpenOk) {
    if (fail_digit == 1) stop_run("Terminating in opnfil()");
    return;
  }

  if (!as_spelled) err = 0;
  if (kind == "Input") {
    auto source = as_spelled ? std::move(opened) : run_.fs.open_read(path, err);
    if (source && run_.interrupt) source = watched(std::move(source), *run_.interrupt);
    if (source) {
      run_.units.attach(lu, path, std::make_unique<TextReader>(std::move(source), path), nullptr);
    } else if (err == ENOENT || err == ENOTDIR) {
      opnErr = kOpenNotFound;
      run_.log.error("Opnfil: File to be opened not found: " + shown);
    } else {
      opnErr = kOpenFailed;
      run_.log.error("*Opnfil: File open unsuccesful, file:" + shown);
      status_line(err);
    }
  } else if (kind == "In/out") {
    // Read from the start; what is written goes after the existing content.
    auto sink = run_.fs.open_write(path, true, err);
    refuse_if(err, name, path);
    auto source = sink ? run_.fs.open_read(path, err) : nullptr;
    if (source) {
      run_.units.attach(lu, path, std::make_unique<TextReader>(std::move(source), path),
                        writer_for(std::move(sink), path));
    } else {
      opnErr = kOpenFailed;
      run_.log.error("*Opnfil: File open failed, file:" + shown);
      status_line(err);
    }
  } else if (kind == "Append") {
    if (!found) {
      if (fail_digit == 1) {
        run_.log.error("*Opnfil: Append file missing:" + shown);
        stop_run("Terminating");
      }
      opnErr = kOpenAppendCreated;
    }
    auto sink = run_.fs.open_write(path, true, err);
    refuse_if(err, name, path);
    if (sink) {
      run_.units.attach(lu, path, nullptr, writer_for(std::move(sink), path));
      if (run_.plot.wanted) run_.plot.note_written(path);
    } else {
      opnErr = kOpenFailed;
      run_.log.error("*Opnfil: File append failed, file: " + shown);
      status_line(err);
    }
  } else if (kind == "Output") {
    // Nothing is asked about a name the run would refuse to write: checked above.
    if (found) {
      if (overwrite == 0 || overwrite == 1) {
        opnErr = kOpenKept;
      } else if (overwrite == 2) {
        std::string q =
            "Output file \"" + std::string(trim_right(shown)) + "\" already exists.  Overwrite it?";
        if (!ask_yes_no(q)) {
          opnErr = kOpenKept;
          if (fail_digit == 1) stop_run("Aborting.");
          if (fail_digit == 2) return;
        }
      } else if (overwrite != 4) {
        run_.log.error("*Opnfil: Invalid output overwrite option");
        opnErr = kOpenFailed;
      }
    }
    if (opnErr == kOpenKept) {
      run_.log.error("*Opnfil: Output file already exists, and overwrite not requested: " + shown);
    }
    if (opnErr == kOpenOk) {
      auto sink = use == kTemporary ? run_.fs.create_temporary(path, err)
                                    : run_.fs.open_write(path, false, err);
      refuse_if(err, name, path);
      if (sink && use == kTemporary) run_.outputs.add_temporary(path);
      if (sink) {
        run_.units.attach(lu, path, nullptr, writer_for(std::move(sink), path));
        if (run_.plot.wanted) run_.plot.note_written(path);
      } else {
        run_.log.error("*Opnfil: Error opening for write: " + shown);
        status_line(err);
        opnErr = kOpenKept;
      }
    }
  } else {
    run_.log.error("*Opnfil: Bad mode argument: " + word);
    if (fail_digit == 1) stop_run("Terminating");
    opnErr = kOpenFailed;
  }

  if (opnErr != kOpenOk && opnErr != kOpenAppendCreated && fail_digit == 1) {
    stop_run("Terminating in Opnfil on OpenErr");
  }
  if (debug_ >= 2) run_.console.line("<<Leaving opnfil, opnErr=" + format_int(opnErr, 4));
}

}  // namespace quintrel
