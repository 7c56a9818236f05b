// The workbook of a program built without the workbook library: the word that
// asks for one ends the run as soon as the workbook is named, before the log
// or any output file is written.
#include <utility>

#include "platform/stop.h"
#include "support/progress.h"
#include "workbook/workbook.h"

namespace quintrel {

namespace {

[[noreturn]] void refuse(const std::string& asked_by = "The xlsx word") {
  stop_run(asked_by + " needs libxlsxwriter, which this program was built without; stop");
}

}  // namespace

void require_workbook_writer(const std::string& asked_by) {
  refuse(asked_by);
}

std::string workbook_temp_name(const std::string& name) {
  return name + ".part";
}

Workbook::Workbook(Run& run, std::string name) : run_(run), name_(std::move(name)) {
  refuse();
}

Workbook::~Workbook() = default;

// No workbook is ever made, so these are never reached; they refuse all the same.
void Workbook::prepare() {
  refuse();
}

void Workbook::begin_sheet(const std::string&, const FinishedFile&) {
  refuse();
}

void Workbook::sheet_line(std::string_view, const TextReader&) {
  refuse();
}

void Workbook::end_sheet() {
  refuse();
}

std::string Workbook::finish(const ChannelTable&) {
  refuse();
}

}  // namespace quintrel
