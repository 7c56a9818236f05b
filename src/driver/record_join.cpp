// Each input is checked by its first channel's headers alone; the channels are read
// for good only once all belong. The first input is the reference every other is
// compared with, so the line of a refusal names the first misfit in command order.
#include "driver/record_join.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/text.h"
#include "support/where.h"
#include "volume/stated_spacing.h"

namespace quintrel {

namespace {

constexpr float kDtTolerance = 0.001f;  // as between the channels of one file
// Indexed by the position in RecordIdentity's `dt`, so the words must keep the order of its time
// steps, with one word for each.
constexpr const char* kKindWords[] = {"accel", "veloc", "displ"};

// Must not return: check_input uses the source and the identity right after its tests, with no
// other guard against an empty one.
[[noreturn]] void refuse(std::string_view name, const std::string& why) {
  stop_run("Not one record: " + std::string(name) + " " + why +
               "; quintrel converts the channel files of one record, quintrel-batch many records",
           kUsageStatus);
}

std::string file_part(const std::string& name) {
  std::size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string kind_name(const RecordIdentity& id) {
  if (id.nVol == 1) return id.film ? "a V1 film record" : "a V1 digital record";
  return "a V" + std::to_string(id.nVol) + " file";
}

struct Checked {
  std::string name;
  RecordIdentity id;
  long long bytes = -1;
};

Checked check_input(FileSystem& fs, const std::string& name) {
  bool found = false;
  std::string path = resolve_name(fs, name, &found);
  int err = 0;
  std::unique_ptr<ByteSource> source = found ? fs.open_read(path, err) : nullptr;
  // A name that did not resolve was never opened and left `err` at 0, so ENOENT stands in as the
  // reason.
  if (!source) refuse(name, "cannot be read" + with_meaning(found ? err : ENOENT));
  // Its headers are read here and again by the conversion, which a pipe cannot give.
  if (!source->rereadable()) refuse(name, "is not a regular file, and a join reads it twice");
  Checked c{name, {}, source->size_hint()};
  std::string why;
  std::optional<RecordIdentity> id;
  try {
    TextReader in(std::move(source), path);
    id = read_identity(in, why);
  } catch (const Stop& s) {
    // The stop is caught and turned into a reason, so that the refusal names the input and ends
    // with kUsageStatus; `id` is still empty then, and the test below refuses.
    why = std::string("cannot be read: ") + s.what();
  }
  if (!id) refuse(name, why);
  c.id = *id;
  return c;
}

}  // namespace

std::string not_of_record(const RecordIdentity& id, const RecordIdentity& first,
                          std::string_view first_name) {
  std::string other(first_name);
  if (id.nVol != first.nVol || id.film != first.film) {
    return "is " + kind_name(id) + ", " + other + " " + kind_name(first);
  }
  auto differ = [&](const std::string& mine, const std::string& theirs, const char* what) {
    return std::string("has the ") + what + " " + quoted(mine) + ", " + other + " has " +
           quoted(theirs);
  };
  if (trim_right(id.lines.event) != trim_right(first.lines.event)) {
    return differ(id.lines.event, first.lines.event, "record identification line");
  }
  if (trim_right(id.lines.place) != trim_right(first.lines.place)) {
    return differ(id.lines.place, first.lines.place, "station line");
  }
  for (std::size_t k = 0; k < id.dt.size(); ++k) {
    // The tolerance is absolute: steps of 0.0050 and 0.0055 s pass as equal, 0.005 and 0.010 s do
    // not.
    if (std::fabs(id.dt[k] - first.dt[k]) > kDtTolerance) {
      return std::string("has the ") + kKindWords[k] + " time step " + header_time_step(id.dt[k]) +
             " s, " + other + " has " + header_time_step(first.dt[k]) + " s";
    }
  }
  if (id.nPrds != first.nPrds) {
    return "has " + std::to_string(id.nPrds) + " periods, " + other + " has " +
           std::to_string(first.nPrds);
  }
  if (id.nDamps != first.nDamps) {
    return "has " + std::to_string(id.nDamps) + " dampings, " + other + " has " +
           std::to_string(first.nDamps);
  }
  return "";
}

// Needs at least one input, since the front of `checked` is read after the loop.
JoinedRecord join_record(FileSystem& fs, std::span<const std::string> inputs, int* volume) {
  std::vector<Checked> checked;
  checked.reserve(inputs.size());
  JoinedRecord joined;
  for (const std::string& name : inputs) {
    Checked c = check_input(fs, name);
    if (checked.empty() && volume) *volume = c.id.nVol;
    if (!checked.empty()) {
      // Only the first input is compared with, so two later ones may lie further apart than the
      // tolerance: steps of 0.0050, 0.0058 and 0.0042 s all pass, though the last two are 0.0016 s
      // apart.
      std::string why = not_of_record(c.id, checked.front().id, checked.front().name);
      if (!why.empty()) refuse(name, why);
    }
    // Equal channel numbers can occur between any two inputs, so each is held against all before
    // it; this also catches one file named twice.
    for (const Checked& before : checked) {
      if (before.id.station == c.id.station) {
        refuse(name, "has station channel " + std::to_string(c.id.station) + ", as " + before.name +
                         " has");
      }
    }
    // Once a size is unknown the sum stays -1: sizes of 4000, -1 and 3000 bytes give 4000, -1 and
    // -1.
    joined.bytes = c.bytes < 0 || joined.bytes < 0 ? -1 : joined.bytes + c.bytes;
    checked.push_back(std::move(c));
  }
  // Taken before the sort, while the front is still the first input of the command line, and
  // before the names are moved out.
  joined.base = without_channel_part(file_part(checked.front().name), checked.front().id.station);
  std::stable_sort(checked.begin(), checked.end(),
                   [](const Checked& a, const Checked& b) { return a.id.station < b.id.station; });
  for (Checked& c : checked) joined.inputs.push_back(std::move(c.name));
  return joined;
}

std::string without_channel_part(const std::string& file_name, int station) {
  // Without a dot find() gives npos, which min() turns into the length, so the whole name is the
  // stem.
  std::size_t dot = std::min(file_name.find('.'), file_name.size());
  std::size_t digits = dot;
  while (digits > 0 && file_name[digits - 1] >= '0' && file_name[digits - 1] <= '9') --digits;
  // A station channel number has at most three digits; longer runs name a station.
  if (digits == dot || dot - digits > 3) return file_name;
  // At most three digits are left here, so stol cannot overflow; leading zeros do not matter,
  // "003" matching station 3.
  if (std::stol(file_name.substr(digits, dot - digits)) != station) return file_name;
  std::size_t keep = digits;
  if (keep > 0 && (file_name[keep - 1] == '_' || file_name[keep - 1] == '-')) --keep;
  if (keep == 0) return file_name;
  return file_name.substr(0, keep) + file_name.substr(dot);
}

}  // namespace quintrel
