// The one rule every output of both programs follows, whatever writes it: a
// name is used under the spelling it has on disk; it may be written when it is
// missing or a regular file that is not an input; anything else there (a link,
// dangling or not, a FIFO, a device, a directory) or an input by any of its
// names is refused, untouched, with one message.
#pragma once

#include <span>
#include <string>

#include "platform/file_system.h"

namespace quintrel {

/// An output name as the rule leaves it.
struct OutputName {
  std::string path;     ///< the spelling to write under: an existing one wins
  std::string refusal;  ///< empty when it may be written, else the message that refuses it
};

/// Why `path` (spelled as on disk) must not be written, as the message ends: "is a FIFO,
/// not a regular file", "is the input file itself"; empty when it may be.
std::string unwritable(FileSystem& fs, const std::string& path, std::span<const FileId> inputs);

/// The message that refuses the output `name`: Output file "NAME" `what`.
std::string refused_output(const std::string& name, const std::string& what);

/// The rule applied to `name`: its spelling on disk and, when refused, the message, which
/// names it as `shown` when given.
OutputName check_output(FileSystem& fs, const std::string& name, std::span<const FileId> inputs,
                        const std::string& shown = "");

}  // namespace quintrel
