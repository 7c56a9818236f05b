// The Python module: the program's reader gives a record of numpy arrays, and
// its conversion runs in the interpreter's process. The reading and the
// conversion run without the interpreter's lock; the arrays take over the
// vectors the reading filled, without a copy.
#include <pybind11/eval.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/file_conversion.h"
#include "driver/record_reading.h"
#include "platform/reading_file_system.h"
#include "columns/channel_table.h"
#include "record_arrays.h"
#include "support/text.h"
#include "volume/record_identity.h"

namespace py = pybind11;

namespace quintrel {
namespace {

constexpr const char* kKinds[] = {"acc", "vel", "dis"};
constexpr const char* kSpectra[] = {"Sa", "Sv", "Sd", "PSV"};

template <typename T>
py::array_t<T> take_array(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  std::vector<py::ssize_t> strides(shape.size());
  py::ssize_t stride = sizeof(T);
  for (std::size_t i = shape.size(); i-- > 0;) {
    strides[i] = stride;
    stride *= shape[i];
  }
  return py::array_t<T>(shape, strides, owned->data(), owner);
}

template <typename T>
py::array_t<T> take_array(std::vector<T>&& values) {
  py::ssize_t n = static_cast<py::ssize_t>(values.size());
  return take_array(std::move(values), {n});
}

// The format's texts are bytes; each byte stands for its own character.
py::str text_of(std::string_view text) {
  PyObject* s = PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

py::str trimmed(std::string_view text) {
  return text_of(trim_right(text));
}

struct Channel {
  int station_channel = 0;
  bool film = false;
  int volume = 0;
  py::str description;
  py::str component;
  py::dict units, units_as_written, peaks, time_steps, counts;
  py::list text_header;
  py::object int_header, real_header;
  py::object acc = py::none(), vel = py::none(), dis = py::none(), time = py::none();
  py::object periods = py::none(), dampings = py::none();
  py::object sa = py::none(), sv = py::none(), sd = py::none(), psv = py::none();

  py::object time_of(const std::string& kind) const {
    if (kind == "acc" && !time.is_none()) return time;
    if (!time_steps.contains(kind)) return py::none();
    float step = time_steps[py::str(kind)].cast<float>();
    int n = counts[py::str(kind)].cast<int>();
    return take_array(column_times(step, n));
  }
};

struct Record {
  std::string file;
  int volume = 0;
  bool film = false;
  py::str event, station;
  py::object start_time = py::none();
  std::vector<std::shared_ptr<Channel>> channels;
  py::object periods = py::none(), dampings = py::none();
};

// The name a kind of the channel table goes by here: the name of its array.
std::string array_name(std::string_view kind) {
  if (kind == "ac1" || kind == "pairs") return "acc";
  std::string name(kind);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

void take_row(Channel& ch, const ChannelRow& row) {
  ch.component = text_of(row.shown_component());
  for (const KindFacts& f : row.kinds) {
    py::str name(array_name(f.kind));
    ch.units[name] = text_of(f.unit.shown());
    ch.units_as_written[name] = text_of(f.unit.text);
  }
}

std::shared_ptr<Channel> channel_of(ChannelValues& c, const ChannelRow* row) {
  auto ch = std::make_shared<Channel>();
  if (row) take_row(*ch, *row);
  const ChannelHeaders& h = c.headers;
  ch->station_channel = h.Ihdr(3);
  ch->film = h.Ihdr(8) == 1;
  ch->volume = c.nVol;
  ch->description = trimmed(h.Txthdr(c.nVol == 3 ? 9 : c.nVol + 6));
  for (int i = 0; i < c.ntxt; ++i)
    ch->text_header.append(text_of(h.txt[static_cast<std::size_t>(i)]));
  ch->int_header = take_array(std::vector<std::int32_t>(h.ints.begin(), h.ints.end()));
  ch->real_header = take_array(
      std::vector<float>(h.reals.begin(), h.reals.begin() + static_cast<std::ptrdiff_t>(c.nrhdr)));
  for (const auto& [kind, peak] : c.peaks)
    ch->peaks[py::str(kind)] = py::make_tuple(peak.first, peak.second);
  if (c.nVol == 3) {
    py::ssize_t nd = static_cast<py::ssize_t>(c.dampings.size());
    py::ssize_t np = static_cast<py::ssize_t>(c.periods.size());
    ch->dampings = take_array(std::move(c.dampings));
    ch->periods = take_array(std::move(c.periods));
    py::object* slots[] = {&ch->sa, &ch->sv, &ch->sd, &ch->psv};
    for (int k = 0; k < 4; ++k) {
      auto it = c.spectra.find(kSpectra[k]);
      if (it != c.spectra.end()) *slots[k] = take_array(std::move(it->second), {nd, np});
    }
    return ch;
  }
  py::object* slots[] = {&ch->acc, &ch->vel, &ch->dis};
  for (std::size_t k = 0; k < 3; ++k) {
    if (!c.present[k]) continue;
    ch->counts[kKinds[k]] = c.counts[k];
    if (!(c.film && c.nVol == 1)) {
      ch->time_steps[kKinds[k]] = static_cast<double>(c.steps[k]);
    }
    *slots[k] = take_array(std::move(c.values[k]));
  }
  if (c.film && c.nVol == 1) {
    ch->time = take_array(std::move(c.pair_times));
  } else if (c.present[0]) {
    ch->time = take_array(column_times(c.steps[0], c.counts[0]));
  }
  return ch;
}

py::object volume_error() {
  return py::module_::import("quintrel").attr("VolumeError");
}

[[noreturn]] void raise_failure(const ReadFailure& f, const std::string& file) {
  std::string text = f.message;
  if (!f.where.empty()) text += ": " + f.where;
  PyErr_SetObject(volume_error().ptr(), py::make_tuple(text_of(text), text_of(f.message),
                                                       text_of(f.where), text_of(file), py::none())
                                            .ptr());
  throw py::error_already_set();
}

[[noreturn]] void raise_missing(const std::string& path) {
  PyErr_SetObject(PyExc_FileNotFoundError,
                  py::make_tuple(2, "No such file or directory", path).ptr());
  throw py::error_already_set();
}

Record read(py::object source) {
  std::shared_ptr<const std::string> bytes;
  std::string name;
  if (py::isinstance<py::bytes>(source) || py::isinstance<py::bytearray>(source) ||
      py::isinstance<py::memoryview>(source)) {
    bytes = std::make_shared<const std::string>(
        py::bytes(py::module_::import("builtins").attr("bytes")(source)).cast<std::string>());
    name = "<bytes>";
  } else {
    name = py::str(py::module_::import("os").attr("fsdecode")(
                       py::module_::import("os").attr("fspath")(source)))
               .cast<std::string>();
  }
  RecordArrays arrays;
  ChannelTable table;
  std::optional<ReadFailure> failure;
  bool missing = false;
  {
    py::gil_scoped_release unlocked;
    if (!bytes) {
      std::error_code ec;
      missing = !std::filesystem::exists(name, ec);
    }
    if (!missing) {
      ReadingFileSystem fs =
          bytes ? ReadingFileSystem::of_bytes(name, bytes) : ReadingFileSystem::of_path(name);
      failure = read_record(fs, name, arrays, &table);
      if (!failure) arrays.take_peaks();
    }
  }
  if (missing) raise_missing(name);
  if (failure && failure->missing) {
    PyErr_SetObject(PyExc_OSError, py::make_tuple(5, "cannot be read", name).ptr());
    throw py::error_already_set();
  }
  if (failure) raise_failure(*failure, name);
  Record r;
  r.file = name;
  if (!arrays.channels.empty()) {
    const ChannelValues& first = arrays.channels.front();
    r.volume = first.nVol;
    r.film = first.nVol != 3 && first.film;
    RecordLines lines = record_lines(first.headers, first.nVol);
    r.event = trimmed(lines.event);
    r.station = trimmed(lines.place);
    if (!table.start_time.empty()) r.start_time = text_of(table.start_time);
  }
  // The table has a row for every channel read, in the same order.
  const std::vector<ChannelRow>& rows = table.rows();
  for (std::size_t i = 0; i < arrays.channels.size(); ++i) {
    r.channels.push_back(channel_of(arrays.channels[i], i < rows.size() ? &rows[i] : nullptr));
  }
  if (r.volume == 3 && !r.channels.empty()) {
    // The spectra column files take the periods of the last channel read.
    r.periods = r.channels.back()->periods;
    r.dampings = r.channels.back()->dampings;
  }
  return r;
}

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

py::object convert(py::object path, py::object folder, bool overwrite, bool csv, bool xlsx,
                   bool plot) {
  auto os = py::module_::import("os");
  ConversionRequest request;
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
      PyErr_SetObject(
          PyExc_FileExistsError,
          py::make_tuple(17, "log file exists; pass overwrite=True to replace it", where).ptr());
      throw py::error_already_set();
    }
  }
  RunReport report;
  {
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
    PyErr_SetObject(volume_error().ptr(), py::make_tuple(text_of(text), text_of(f.message),
                                                         text_of(f.where), request.input, result)
                                              .ptr());
    throw py::error_already_set();
  }
  return result;
}

}  // namespace
}  // namespace quintrel

using quintrel::Channel;
using quintrel::Record;

PYBIND11_MODULE(quintrel, m) {
  m.doc() = R"(Strong-motion records in the fixed-column volume format (V1, V2, V3), read
into numpy arrays by the same reader the quintrel program converts with.

    import quintrel
    rec = quintrel.read("record.v2")
    for ch in rec.channels:
        print(ch.station_channel, ch.peaks.get("acc"), ch.units.get("acc"))

read() gives a Record; convert() makes the program's files in a folder and gives
its Report; failures raise VolumeError, a ValueError.)";

  py::exec(R"py(
class VolumeError(ValueError):
    """A volume file that cannot be read or converted.

    str(error) is the program's message followed by where it was met
    ("Err: Bad header: line 14 of typo.v1: bad value ..."). Attributes:
    message (the program's message), where (the file and line, may be empty),
    file (the input), report (the Report of a failed convert(), else None).
    """

    def __init__(self, text, message="", where="", file="", report=None):
        super().__init__(text)
        self.message = message or text
        self.where = where
        self.file = file
        self.report = report


class Report:
    """What one conversion did, as the program and quintrel-batch report it.

    status: the program's exit status (0 for a complete conversion);
    volume: 1, 2 or 3 (0 when no channel was read); channels: header files written;
    rows: rows per column file ("1000", or "151/120" when they differ);
    files: the files written, in the order they were opened;
    messages: the lines the program showed.
    """

    def __init__(self, fields):
        self.status = fields["status"]
        self.volume = fields["volume"]
        self.channels = fields["channels"]
        self.rows = fields["rows"]
        self.files = list(fields["files"])
        self.messages = list(fields["messages"])

    @property
    def ok(self):
        """True for a complete conversion."""
        return self.status == 0

    def __repr__(self):
        return (f"Report(status={self.status}, volume={self.volume}, "
                f"channels={self.channels}, rows={self.rows!r}, files={len(self.files)})")
)py",
           m.attr("__dict__"));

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
writes it ("90 DEG"), or "component not stated". peaks maps each kind ("acc", "vel",
"dis"; V3 "Sa", "Sv", "Sd", "PSV") to its signed peak and its time (period): the
first of the largest absolute values, as the program's channel table takes it.)")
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
      .def_readonly("units_as_written", &Channel::units_as_written,
                    "Unit per kind as the file writes it ({\"acc\": \"CM/SEC/SEC\"}); \"\" where none.")
      .def_readonly("peaks", &Channel::peaks,
                    "Signed peak and its time per kind: {\"acc\": (value, time)}.")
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
        return "<quintrel.Channel " + std::to_string(c.station_channel) + " V" +
               std::to_string(c.volume) + (c.film ? " film" : "") + ">";
      });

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
"dis"; "Sa", "Sv", "Sd", "PSV") a pandas DataFrame with time or period as index and a
column per channel (per channel and damping for spectra). Raises ImportError without
pandas.)")
      .def("__repr__", [](const Record& r) {
        return "<quintrel.Record " + r.file + " V" + std::to_string(r.volume) + ", " +
               std::to_string(r.channels.size()) + " channels>";
      });

  py::exec(R"py(
def _frames(record):
    try:
        import pandas as pd
    except ImportError as e:
        raise ImportError("Record.to_pandas needs pandas (Debian: python3-pandas)") from e
    frames = {}
    if record.volume == 3:
        for kind, name in (("sa", "Sa"), ("sv", "Sv"), ("sd", "Sd"), ("psv", "PSV")):
            columns = {}
            for ch in record.channels:
                values = getattr(ch, kind)
                if values is None:
                    continue
                for d, damping in enumerate(ch.dampings):
                    columns[(ch.station_channel, float(damping))] = values[d]
            if columns:
                frame = pd.DataFrame(columns, index=pd.Index(record.periods, name="period"))
                frame.columns.names = ["channel", "damping"]
                frames[name] = frame
        return frames
    for kind in ("acc", "vel", "dis"):
        series = []
        for ch in record.channels:
            values = getattr(ch, kind)
            if values is None:
                continue
            series.append(pd.Series(values, index=pd.Index(ch.time_of(kind), name="time"),
                                    name=ch.station_channel))
        if series:
            frames[kind] = pd.concat(series, axis=1)
    return frames
)py",
           m.attr("__dict__"));

  m.def("read", &quintrel::read, py::arg("path_or_bytes"),
        R"(Reads a volume file (V1, V2 or V3) and returns its Record.

path_or_bytes: a path (str or os.PathLike) or the file's bytes. The values keep every
digit the file gives them; nothing is printed or written. The interpreter's lock is
released while the file is read, so threads may read files at once.

Raises FileNotFoundError for a missing file and VolumeError (a ValueError) for a file
that is not a readable volume file, naming the line as the program's messages do.)");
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
  m.attr("__version__") = QUINTREL_VERSION;
}
