// Only the first channel's headers of each file are read. Whether the files of a group
// agree in their time steps and differ in their channels is the run's own check, so a
// group that does not is one failure with the run's reason.
#include "batch/batch_groups.h"

#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/text.h"
#include "volume/record_identity.h"

namespace quintrel {

namespace {

std::optional<RecordIdentity> identity_of(FileSystem& fs, const std::string& origin) {
  int err = 0;
  std::unique_ptr<ByteSource> source = fs.open_read(origin, err);
  if (!source || !source->rereadable()) return std::nullopt;
  try {
    TextReader in(std::move(source), origin);
    std::string why;
    return read_identity(in, why);
  } catch (const Stop&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<InputGroup> group_inputs(const std::vector<BatchInput>& items, FileSystem& disk,
                                     FileSystem& members, bool join) {
  std::vector<InputGroup> groups;
  using Key = std::tuple<int, bool, std::string, std::string>;
  std::map<Key, std::size_t> of_record;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const BatchInput& item = items[i];
    if (item.status != FileStatus::kNotStarted) continue;
    std::optional<RecordIdentity> id =
        join ? identity_of(item.member ? members : disk, item.origin) : std::nullopt;
    if (!id) {
      groups.push_back({{i}, -1});
      continue;
    }
    Key key{id->nVol, id->film, std::string(trim_right(id->lines.event)),
            std::string(trim_right(id->lines.place))};
    auto [it, fresh] = of_record.emplace(key, groups.size());
    if (fresh) {
      groups.push_back({{i}, id->station});
    } else {
      groups[it->second].files.push_back(i);
    }
  }
  return groups;
}

}  // namespace quintrel
