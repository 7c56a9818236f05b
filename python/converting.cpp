// quintrel.convert(): the program's conversion in the interpreter's process,
// without the interpreter's lock; its report becomes a quintrel.Report.
#include <pybind11/stl.h>

#include <filesystem>

#include "driver/file_conversion.h"
#include "driver/record_reading.h"
#include "module_objects.h"

namespace quintrel {
namespace {

// Runs one conversion for a Python caller. convert() turns its arguments into a ConversionRequest,
// refuses missing paths and an unwanted existing log before the conversion starts, then calls
// convert_file(). The RunReport passes through a dict into a quintrel.Report, which is returned
// for status 0 and otherwise travels inside the VolumeError that is raised.
py::dict report_dict(const RunReport& report) {
  py::dict d;
  d["status"] = report.status;
  d["volume"] = report.nVol;
  d["channels"] = report.channels;
  d["rows"] = report.rows;
  d["files"] = report.files;
  py::list messages;
  for (const std::string& m : report.messages) messages.append(text_of(m));
  d["messages"] = messages;
  return d;
}

}  // namespace

py::object convert(py::object path, py::object folder, bool overwrite, bool csv, bool xlsx,
                   bool plot) {
  auto os = py::module_::import("os");
  ConversionRequest request;
  // fspath() takes str, bytes or os.PathLike and raises TypeError for other types; fsdecode() then
  // turns bytes into str.
  request.input = py::str(os.attr("fsdecode")(os.attr("fspath")(path))).cast<std::string>();
  request.folder = py::str(os.attr("fsdecode")(os.attr("fspath")(folder))).cast<std::string>();
  request.overwrite = overwrite;
  request.csv = csv;
  request.xlsx = xlsx;
  request.plot = plot;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(request.input, ec)) raise_missing(request.input);
  if (!std::filesystem::is_directory(request.folder, ec)) raise_missing(request.folder);
  if (!overwrite) {
    std::string log = existing_log(request.folder);
    if (!log.empty()) {
      std::string where = (std::filesystem::path(request.folder) / log).string();
      // Python unpacks the tuple into the exception's errno, strerror and filename.
      PyErr_SetObject(
          PyExc_FileExistsError,
          py::make_tuple(17, "log file exists; pass overwrite=True to replace it", where).ptr());
      throw py::error_already_set();
    }
  }
  RunReport report;
  {
    // Python objects must not be touched in this block. The lock is retaken where it closes, also
    // on an exception, so report_dict() runs with it held.
    py::gil_scoped_release unlocked;
    report = convert_file(request);
  }
  py::object result = py::module_::import("quintrel").attr("Report")(report_dict(report));
  if (report.status != 0) {
    ReadFailure f = failure_shown([&] {
      std::string text;
      for (const std::string& m : report.messages) text += m + "\n";
      return text;
    }());
    std::string text = f.message.empty() ? "conversion failed" : f.message;
    if (!f.where.empty()) text += ": " + f.where;
    // The tuple holds the positional arguments of VolumeError.__init__ in its order: text,
    // message, where, file, report. An empty message falls back to text there.
    PyErr_SetObject(volume_error().ptr(), py::make_tuple(text_of(text), text_of(f.message),
                                                         text_of(f.where), request.input, result)
                                              .ptr());
    throw py::error_already_set();
  }
  return result;
}

}  // namespace quintrel
