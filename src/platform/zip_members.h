// Zip archives read in place with libzip: an archive is a file on the disk, or the
// bytes of an archive inside another, held in memory or spilled to a temporary file
// of its own. A member is read from its archive as it is inflated, never unpacked.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace quintrel {

/// Where an archive's bytes are: a file (on the disk, or a spilled nested archive), or
/// memory. Each reader opens the archive for itself, so members are read on any thread.
class ZipContainer : public std::enable_shared_from_this<ZipContainer> {
 public:
  static std::shared_ptr<const ZipContainer> file(std::string path, bool temporary = false);
  static std::shared_ptr<const ZipContainer> held(std::string bytes);
  ~ZipContainer();
  ZipContainer(const ZipContainer&) = delete;
  ZipContainer& operator=(const ZipContainer&) = delete;

  struct Entry {
    std::uint64_t index = 0;
    std::string name;  ///< as the archive names it
    std::uint64_t size = 0;
    bool encrypted = false;
    bool folder = false;  ///< a name ending in "/"
  };
  /// The members, in the archive's order; false with `why` for an archive that cannot be
  /// read (damaged, or no archive at all). `strict` also refuses an archive whose local
  /// headers differ from its directory, which some writers' archives do, harmlessly.
  bool entries(std::vector<Entry>& out, std::string& why, bool strict = true) const;
  /// The bytes of member `index`, read as it is inflated; null with `why` on failure. A
  /// read fails with EBADMSG where the bytes do not match the member's checksum.
  std::unique_ptr<ByteSource> open_member(std::uint64_t index, std::string& why) const;
  bool in_memory() const { return !bytes_.empty(); }

 private:
  ZipContainer() = default;
  struct Handle;
  std::unique_ptr<Handle> open(std::string& why, bool check) const;
  std::string path_;
  std::string bytes_;
  bool temporary_ = false;  // a spilled archive: removed with the container
};

/// The members that a batch converts, under the names that label them ("event.zip/
/// st1.zip/CHAN001.V2"); read-only. Safe to read from several threads at once.
class ZipMembers : public FileSystem {
 public:
  void add(const std::string& label, std::shared_ptr<const ZipContainer> container,
           std::uint64_t index);
  std::vector<std::string> list_dir(const std::string&) override { return {}; }
  bool exists(const std::string& path) override { return members_.count(path) != 0; }
  bool is_regular(const std::string& path) override { return exists(path); }
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override;
  std::unique_ptr<ByteSink> open_write(const std::string&, bool, int& err) override {
    err = EACCES;
    return nullptr;
  }
  bool remove(const std::string&) override { return false; }
  bool rename(const std::string&, const std::string&, int& err) override {
    err = EACCES;
    return false;
  }

 private:
  struct Member {
    std::shared_ptr<const ZipContainer> container;
    std::uint64_t index;
  };
  std::map<std::string, Member> members_;
};

}  // namespace quintrel
