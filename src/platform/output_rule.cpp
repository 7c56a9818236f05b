/*
 * Judges an output name before it is written: the name is resolved to a path, then the path's kind
 * and identity are checked, and an empty reason means no objection.
 */
#include "platform/output_rule.h"

#include <algorithm>

namespace quintrel {

namespace {

const char* not_regular(NameKind kind) {
  switch (kind) {
    case NameKind::kLink:
      return "is a symbolic link, not a regular file";
    case NameKind::kFifo:
      return "is a FIFO, not a regular file";
    case NameKind::kDevice:
      return "is a device, not a regular file";
    case NameKind::kDirectory:
      return "is a directory, not a regular file";
    default:
      return "is not a regular file";
  }
}

}  // namespace

std::string unwritable(FileSystem& fs, const std::string& path, std::span<const FileId> inputs) {
  NameKind kind = fs.kind_of(path);
  if (kind == NameKind::kMissing) return "";
  if (kind != NameKind::kRegular) return not_regular(kind);
  // Identities are compared, not spellings, so a hard link to an input is caught too; a file whose
  // identity cannot be had passes.
  std::optional<FileId> id = fs.identity(path);
  if (id && std::find(inputs.begin(), inputs.end(), *id) != inputs.end()) {
    return "is the input file itself";
  }
  return "";
}

std::string refused_output(const std::string& name, const std::string& what) {
  return "Output file \"" + name + "\" " + what;
}

OutputName check_output(FileSystem& fs, const std::string& name, std::span<const FileId> inputs,
                        const std::string& shown) {
  OutputName out;
  out.path = resolve_name(fs, name);
  std::string why = unwritable(fs, out.path, inputs);
  // The message shows the name as given, not the resolved path: "a.txt" naming a directory gives:
  // Output file "a.txt" is a directory, not a regular file.
  if (!why.empty()) out.refusal = refused_output(shown.empty() ? name : shown, why);
  return out;
}

}  // namespace quintrel
