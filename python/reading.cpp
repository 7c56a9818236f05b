// quintrel.read(): the program's reader hands each channel to the arrays and
// its facts to the channel table; the record takes both. The reading runs
// without the interpreter's lock.
#include <cctype>
#include <filesystem>
#include <optional>

#include "columns/channel_table.h"
#include "driver/record_reading.h"
#include "module_objects.h"
#include "platform/reading_file_system.h"
#include "record_arrays.h"
#include "support/text.h"
#include "volume/record_identity.h"

namespace quintrel {
namespace {

// The order is the index used for `values`, `counts`, `steps` and `present` of ChannelValues and
// for the slots in channel_of, so all of them must change together.
constexpr const char* kKinds[] = {"acc", "vel", "dis"};
constexpr const char* kSpectra[] = {"Sa", "Sv", "Sd", "PSV"};

// The vector moves to the heap and a capsule deletes it when the last Python object holding it
// goes, so the array uses the numbers in place. The product of `shape` must equal the number of
// values. Python objects are made here, so the interpreter's lock must be held.
template <typename T>
py::array_t<T> take_array(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  std::vector<py::ssize_t> strides(shape.size());
  py::ssize_t stride = sizeof(T);
  // Strides are built from the last dimension back, the last index running fastest: doubles of
  // shape {2, 3} get 8 for the last and 24 for the first.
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

py::str trimmed(std::string_view text) {
  return text_of(trim_right(text));
}

// The name a kind of the channel table goes by here: the name of its array.
std::string array_name(std::string_view kind) {
  // Volume 1 accelerations are "ac1" when read as a block and "pairs" when read with their own
  // times; both end in the one array `acc`.
  if (kind == "ac1" || kind == "pairs") return "acc";
  std::string name(kind);
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

// A kind without a peak still gets its units but no key in `peaks`, and an empty peak text gets
// none in `peak_texts`, so a reader of these must test for the key.
void take_row(Channel& ch, const ChannelRow& row) {
  ch.component = text_of(row.shown_component());
  for (const KindFacts& f : row.kinds) {
    py::str name(array_name(f.kind));
    ch.units[name] = text_of(f.unit.shown());
    ch.units_as_written[name] = text_of(f.unit.text);
    if (!f.has_peak) continue;
    ch.peaks[name] = py::make_tuple(f.peak_value, f.peak_time);
    if (!f.peak_text.empty()) ch.peak_texts[name] = text_of(f.peak_text);
  }
}

// The values are moved out of `c`, so a channel can be converted only once. Without a row, the
// component, units and peaks stay as a new Channel has them.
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
  if (c.nVol == 3) {
    // The sizes give the spectra their shape and must be taken before the moves below, which leave
    // both vectors empty.
    py::ssize_t nd = static_cast<py::ssize_t>(c.dampings.size());
    py::ssize_t np = static_cast<py::ssize_t>(c.periods.size());
    ch->dampings = take_array(std::move(c.dampings));
    ch->periods = take_array(std::move(c.periods));
    py::object* slots[] = {&ch->sa, &ch->sv, &ch->sd, &ch->psv};
    for (int k = 0; k < 4; ++k) {
      auto it = c.spectra.find(kSpectra[k]);
      // Each row is one damping: with 2 dampings and 3 periods, damping 1 and period 2, counted
      // from 0, are at 1 x 3 + 2 = 5 in the vector. A spectrum that was not read leaves its slot
      // untouched.
      if (it != c.spectra.end()) *slots[k] = take_array(std::move(it->second), {nd, np});
    }
    return ch;
  }
  py::object* slots[] = {&ch->acc, &ch->vel, &ch->dis};
  for (std::size_t k = 0; k < 3; ++k) {
    if (!c.present[k]) continue;
    ch->counts[kKinds[k]] = c.counts[k];
    // Film pairs bring a time with each value and have no constant step, so no step is stored and
    // time_of has to answer from `ch->time`.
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

[[noreturn]] void raise_failure(const ReadFailure& f, const std::string& file) {
  std::string text = f.message;
  if (!f.where.empty()) text += ": " + f.where;
  PyErr_SetObject(volume_error().ptr(), py::make_tuple(text_of(text), text_of(f.message),
                                                       text_of(f.where), text_of(file), py::none())
                                            .ptr());
  throw py::error_already_set();
}

}  // namespace

py::str text_of(std::string_view text) {
  // Latin-1 gives every byte a character of its own, so header text with any byte values decodes;
  // a null result means that Python could not make the string.
  PyObject* s = PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

py::object Channel::time_of(const std::string& kind) const {
  // Accelerations return the array built by channel_of. Another kind gets a new array at each
  // call, from its step and count, which channel_of stores together; a kind without a step gives
  // None. The step was widened from a float, so casting it back loses nothing.
  if (kind == "acc" && !time.is_none()) return time;
  if (!time_steps.contains(kind)) return py::none();
  float step = time_steps[py::str(kind)].cast<float>();
  int n = counts[py::str(kind)].cast<int>();
  return take_array(column_times(step, n));
}

py::object volume_error() {
  return py::module_::import("quintrel").attr("VolumeError");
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
    // The copy is made while the lock is held, so the reading works on memory that Python code
    // cannot change meanwhile, as it could a bytearray.
    bytes = std::make_shared<const std::string>(
        py::bytes(py::module_::import("builtins").attr("bytes")(source)).cast<std::string>());
    name = "<bytes>";
  } else {
    name = py::str(py::module_::import("os").attr("fsdecode")(
                       py::module_::import("os").attr("fspath")(source)))
               .cast<std::string>();
  }
  ChannelTable table;
  RecordArrays arrays(&table);
  std::optional<ReadFailure> failure;
  bool missing = false;
  {
    // Until this scope ends no Python object may be touched. That is why the outcome is only noted
    // in `missing` and `failure`, and raised after the lock is back.
    py::gil_scoped_release unlocked;
    if (!bytes) {
      std::error_code ec;
      missing = !std::filesystem::exists(name, ec);
    }
    if (!missing) {
      ReadingFileSystem fs =
          bytes ? ReadingFileSystem::of_bytes(name, bytes) : ReadingFileSystem::of_path(name);
      failure = read_record(fs, name, arrays, &table);
      arrays.finish();
    }
  }
  if (missing) raise_missing(name);
  // For a path, the check for existence has passed by now, so this is reported as an input error
  // and not as a file that was not found.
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

}  // namespace quintrel
