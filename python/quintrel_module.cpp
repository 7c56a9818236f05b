// The Python module: the program's reader gives a record of numpy arrays, and
// its conversion runs in the interpreter's process. Here are the names the
// module shows and their docstrings.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "module_objects.h"

namespace py = pybind11;

using quintrel::Channel;
using quintrel::Record;

// Builds the module object when Python first imports quintrel. The Python-written parts go in
// first, then the two classes, then read() and convert(), which create the objects those classes
// describe. Neither class has a constructor bound, so scripts obtain a Record from read() and its
// channels from the Record. Fields are bound read-only, which stops a script from assigning to the
// attribute but not from changing a dict or list it holds.
PYBIND11_MODULE(quintrel, m) {
  // This text becomes quintrel.__doc__. Its example uses attributes bound below, such as peaks,
  // peak_texts and units, so renaming one of them means changing the example as well.
  m.doc() = R"(Strong-motion records in the fixed-column volume format (V1, V2, V3), read
into numpy arrays by the same reader the quintrel program converts with.

    import quintrel
    rec = quintrel.read("record.v2")
    for ch in rec.channels:
        value, time = ch.peaks["acc"]
        print(ch.station_channel, ch.peak_texts["acc"], ch.units["acc"], "at %.3f s" % time)

read() gives a Record; convert() makes the program's files in a folder and gives
its Report; failures raise VolumeError, a ValueError.)";

  // Needs only the module's dictionary, so it can run before Channel and Record are registered:
  // _frames() reaches a record through its attributes and names neither class.
  quintrel::define_python_parts(m);

  // The shared_ptr holder must match the element type of Record::channels. It lets a Python
  // reference to a channel share ownership with the record, so the channel stays valid after the
  // record is gone. Members that are already Python objects are handed out as the same object each
  // time: ch.peaks is ch.peaks holds, and a change made to that dict shows on the next access.
  // time_of() is a method because its result depends on the kind asked for.
  py::class_<Channel, std::shared_ptr<Channel>>(m, "Channel", R"(One channel of a record.

Headers: text_header (the text lines as read, 80 characters each), int_header
(numpy int32, 100 values) and real_header (numpy float32); index 0 holds Ihdr(1)
and Rhdr(1), so Ihdr(k) is int_header[k - 1].

V1 and V2 data as numpy float64 arrays with every value of the channel: acc (V1
digital, or a film record's accelerations as its pair file shows them), vel and dis
(V2); time holds column 1 for acc: step x row in single precision as the column files
compute it, or a film record's own times. Blank or asterisk fields are NaN. A kind the
channel lacks is None. time_steps and counts map "acc", "vel", "dis" to the step the
time column takes and the number of values.

V3 data: periods and dampings, and sa, sv, sd, psv as arrays of damping x period
(None for a kind the file does not hold).

units maps each kind the channel holds ("acc", "vel", "dis"; V3 "sa", "sv", "sd",
"psv") to its unit as the record states it, in the program's vocabulary: "g", "g/10",
"cm/s2", "cm/s", "cm", "in", "in/s", or "unit not stated" where the record states
none; units_as_written maps the same kinds to the unit as the file writes it
("CM/SEC/SEC"; "" where none). component is the direction as the channel's line
writes it ("90 DEG"), or "component not stated".

peaks maps the same kinds to the signed peak and its time (period): the first of the
largest absolute values, the channel table's (the workbook's channels sheet and the
plot page show the same); peak_texts maps them to the peak as its field writes it
("-.2524249"), the digits the value was read from.)")
      .def_readonly("station_channel", &Channel::station_channel,
                    "The station channel number, Ihdr(3).")
      .def_readonly("film", &Channel::film, "True when digitised from film (Ihdr(8) is 1).")
      .def_readonly("volume", &Channel::volume, "1, 2 or 3.")
      .def_readonly("description", &Channel::description,
                    "The channel's own text line, as the log shows it.")
      .def_readonly("component", &Channel::component,
                    "The channel's direction as written (\"90 DEG\"), or \"component not stated\".")
      .def_readonly("units", &Channel::units,
                    "Unit per kind ({\"acc\": \"cm/s2\"}): g, g/10, cm/s2, cm/s, cm, in, in/s, "
                    "or \"unit not stated\".")
      .def_readonly(
          "units_as_written", &Channel::units_as_written,
          "Unit per kind as the file writes it ({\"acc\": \"CM/SEC/SEC\"}); \"\" where none.")
      .def_readonly("peaks", &Channel::peaks,
                    "Signed peak and its time per kind: {\"acc\": (value, time)}.")
      .def_readonly("peak_texts", &Channel::peak_texts,
                    "The peak per kind as its field writes it: {\"acc\": \"-263.818\"}.")
      .def_readonly("time_steps", &Channel::time_steps,
                    "The step in seconds of each kind's time column.")
      .def_readonly("counts", &Channel::counts, "The number of values of each kind.")
      .def_readonly("text_header", &Channel::text_header, "The text header lines.")
      .def_readonly("int_header", &Channel::int_header,
                    "The integer header, numpy int32; index 0 holds Ihdr(1).")
      .def_readonly("real_header", &Channel::real_header,
                    "The real header, numpy float32; index 0 holds Rhdr(1).")
      .def_readonly("acc", &Channel::acc, "Accelerations, float64, or None.")
      .def_readonly("vel", &Channel::vel, "Velocities (V2), float64, or None.")
      .def_readonly("dis", &Channel::dis, "Displacements (V2), float64, or None.")
      .def_readonly("time", &Channel::time, "Times of the acceleration values, float64.")
      .def("time_of", &Channel::time_of, py::arg("kind"),
           "Times of the values of `kind` (\"acc\", \"vel\", \"dis\"), or None.")
      .def_readonly("periods", &Channel::periods, "V3: the periods, float64.")
      .def_readonly("dampings", &Channel::dampings, "V3: the damping values, float64.")
      .def_readonly("sa", &Channel::sa, "V3: Sa, damping x period, or None.")
      .def_readonly("sv", &Channel::sv, "V3: Sv, damping x period, or None.")
      .def_readonly("sd", &Channel::sd, "V3: Sd, damping x period, or None.")
      .def_readonly("psv", &Channel::psv, "V3: PSV, damping x period, or None.")
      .def("__repr__", [](const Channel& c) {
        // Station channel 3 of a V2 film record shows as <quintrel.Channel 3 V2 film>. The
        // parentheses are needed because + binds tighter than the conditional.
        return "<quintrel.Channel " + std::to_string(c.station_channel) + " V" +
               std::to_string(c.volume) + (c.film ? " film" : "") + ">";
      });

  // read() returns a Record by value, so pybind11 moves it into an object Python owns and no
  // shared holder is needed. The channels vector is converted by pybind11/stl.h into a new list at
  // each access: appending to rec.channels alters only that copy, while its elements are still the
  // record's own Channel objects. to_pandas takes self as a plain Python object because _frames()
  // works on Python attributes, and it finds that function only when called.
  py::class_<Record>(m, "Record", R"(A volume file read whole.

file: the path read ("<bytes>" for bytes); volume: 1, 2 or 3; film: True when the
first channel was digitised from film; event and station: the record's identification
lines, as the program logs them; start_time: the record's start (trigger) time as its
text header writes it, without the word announcing it, or None; channels: a list of Channel, in file order;
periods and dampings (V3): those of the spectra column files, else None.)")
      .def_readonly("file", &Record::file)
      .def_readonly("volume", &Record::volume)
      .def_readonly("film", &Record::film)
      .def_readonly("event", &Record::event)
      .def_readonly("station", &Record::station)
      .def_readonly("start_time", &Record::start_time)
      .def_readonly("channels", &Record::channels)
      .def_readonly("periods", &Record::periods)
      .def_readonly("dampings", &Record::dampings)
      .def(
          "to_pandas",
          [](py::object self) { return py::module_::import("quintrel").attr("_frames")(self); },
          R"(The frames a user would build by hand, as a dict: per kind ("acc", "vel",
"dis"; "sa", "sv", "sd", "psv") a pandas DataFrame with time or period as index and a
column per channel (per channel and damping for spectra). Raises ImportError without
pandas.)")
      .def("__repr__", [](const Record& r) {
        // A V2 file a.v2 with three channels shows as <quintrel.Record a.v2 V2, 3 channels>.
        return "<quintrel.Record " + r.file + " V" + std::to_string(r.volume) + ", " +
               std::to_string(r.channels.size()) + " channels>";
      });

  // Bound after the classes so that the signature pybind11 writes into the docstring can name
  // quintrel.Record instead of the C++ type. The argument arrives as a bare object, which lets one
  // function take both paths and bytes.
  m.def("read", &quintrel::read, py::arg("path_or_bytes"),
        R"(Reads a volume file (V1, V2 or V3) and returns its Record.

path_or_bytes: a path (str or os.PathLike) or the file's bytes. The values keep every
digit the file gives them; nothing is printed or written. The interpreter's lock is
released while the file is read, so threads may read files at once.

Raises FileNotFoundError for a missing file and VolumeError (a ValueError) for a file
that is not a readable volume file, naming the line as the program's messages do.)");
  // The names are matched to convert()'s parameters by position alone. Swapping two of the four
  // flags here would still compile and would silently turn on the wrong option. No call guard
  // releases the interpreter's lock, because convert() uses Python objects before and after the
  // conversion and releases the lock itself around convert_file(). The default folder "." is
  // resolved at the call, so it means the current folder at that moment.
  m.def("convert", &quintrel::convert, py::arg("path"), py::arg("folder") = ".",
        py::arg("overwrite") = false, py::arg("csv") = false, py::arg("xlsx") = false,
        py::arg("plot") = false,
        R"(Converts the volume file `path` as the quintrel program does, into `folder`.

Writes the column, pair or spectra files, the header files and the log
"quintrel.log" (with csv, xlsx and plot also the CSV twins, the workbook and the plot
page) and returns the Report. Never asks, prints, exits, changes the current folder or
installs a signal handler: an existing log without overwrite=True raises
FileExistsError, a missing input or folder FileNotFoundError, and a failed conversion
raises VolumeError carrying the Report as its `report`.)");
  // The assignment converts the macro's value to a Python object, so it must expand to something
  // pybind11 can cast, such as a string literal.
  m.attr("__version__") = QUINTREL_VERSION;
}
