// What the Python module hands out: a record and its channels as Python
// objects, and the module's functions behind read() and convert(). The
// numpy arrays take over the vectors a reading filled, without a copy.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quintrel {

namespace py = pybind11;

/// One channel of a record (the fields of quintrel.Channel).
struct Channel {
  int station_channel = 0;
  bool film = false;
  int volume = 0;
  py::str description;
  py::str component;
  py::dict units, units_as_written, peaks, peak_texts, time_steps, counts;
  py::list text_header;
  py::object int_header, real_header;
  py::object acc = py::none(), vel = py::none(), dis = py::none(), time = py::none();
  py::object periods = py::none(), dampings = py::none();
  py::object sa = py::none(), sv = py::none(), sd = py::none(), psv = py::none();

  /// The times of the values of `kind`, or None.
  py::object time_of(const std::string& kind) const;
};

/// A volume file read whole (the fields of quintrel.Record).
struct Record {
  std::string file;
  int volume = 0;
  bool film = false;
  py::str event, station;
  py::object start_time = py::none();
  std::vector<std::shared_ptr<Channel>> channels;
  py::object periods = py::none(), dampings = py::none();
};

/// The format's texts are bytes; each byte stands for its own character.
py::str text_of(std::string_view text);

/// quintrel.VolumeError.
py::object volume_error();
/// Raises FileNotFoundError for `path`.
[[noreturn]] void raise_missing(const std::string& path);

/// quintrel.read(): the record of a path or of a file's bytes.
Record read(py::object source);
/// quintrel.convert(): the conversion's Report.
py::object convert(py::object path, py::object folder, bool overwrite, bool csv, bool xlsx,
                   bool plot);

/// Defines VolumeError, Report and the frames of Record.to_pandas(), written in Python.
void define_python_parts(py::module_& m);

}  // namespace quintrel
