// The run's temporary files kept in memory while they are small. A real-sized
// record makes a dozen of them, reads them back once and deletes them; when many
// runs go side by side, creating and deleting files is the system's slow part,
// slower than all the conversion. Every other file, and every temporary file once
// the held ones together outgrow the budget, goes to the file system underneath
// unchanged. What a run leaves behind (a stopped run keeps its temporary files)
// is written there at its end, so the folder ends as it would without this.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace quintrel {

class HeldTemporaries : public ForwardingFileSystem {
 public:
  /// Bytes are held in pieces of this size; the budget counts whole pieces.
  static constexpr std::size_t kPiece = 64 * 1024;
  /// What the runs of the programs hold at most: the temporary files of a record of
  /// about 3 MB.
  static constexpr std::size_t kRunBudget = 4u << 20;

  HeldTemporaries(FileSystem& disk, std::size_t budget);
  ~HeldTemporaries() override;

  std::vector<std::string> list_dir(const std::string& dir) override;
  bool exists(const std::string& path) override;
  bool is_regular(const std::string& path) override;
  std::unique_ptr<ByteSource> open_read(const std::string& path, int& err) override;
  std::unique_ptr<ByteSink> open_write(const std::string& path, bool append, int& err) override;
  std::unique_ptr<ByteSink> create_new(const std::string& path, int& err) override;
  /// Held when the name is free on disk and the run's temporary files were said to fit
  /// the budget; a name in use there (a stale file, a link, the input) goes to the disk,
  /// which removes or refuses it as it always does.
  std::unique_ptr<ByteSink> create_temporary(const std::string& path, int& err) override;
  /// Files are held only after a hint that they all fit: the ones of a large record would
  /// fill the budget and stay there to its end, adding it all to the run's peak memory.
  void expect_temporaries(long long bytes) override;
  bool remove(const std::string& path) override;
  std::string native_path(const std::string& path) override;
  bool rename(const std::string& from, const std::string& to, int& err) override;
  NameKind kind_of(const std::string& path) override;
  std::optional<FileId> identity(const std::string& path) override;

  /// Writes the files still held to the disk under their names (a failure removes the
  /// partial file there); the end of every run.
  void keep_on_disk();
  /// Bytes held now, in whole pieces.
  std::size_t held_bytes() const { return used_->load(); }
  /// The bytes of one held file (defined where they are written and read).
  struct Pieces;

 private:
  friend class HeldSink;
  struct Entry {
    std::shared_ptr<Pieces> bytes;
    long id = 0;       // tells a file made again under its name from the one before
    bool open = true;  // its writer has not closed it
  };
  bool take_piece();
  /// The writer of file `id` goes on on the disk: a sink there with what it held, or null
  /// with `err` set; `gone` when its name was removed or made again meanwhile.
  std::unique_ptr<ByteSink> move_to_disk(const std::string& path, long id, int& err, bool& gone);
  void closed(const std::string& path, long id);
  bool held(const std::string& path);
  /// Forgets the held file `path`, if any; its memory goes with its last reader.
  bool drop(const std::string& path);
  /// A file `path` on the disk holding `bytes`, open for more; null, with `err` set and no
  /// file there, when it could not be made.
  std::unique_ptr<ByteSink> start_on_disk(const std::string& path, const Pieces& bytes, int& err);
  /// Writes held bytes to the disk under `path`; false, and no file there, when it could not.
  bool write_to_disk(const std::string& path, const Pieces& bytes);

  FileSystem& disk_;
  const std::size_t budget_;
  // Shared with the pieces, which give their bytes back when the last of their writer,
  // their readers and this table lets them go.
  std::shared_ptr<std::atomic<std::size_t>> used_;
  // Every call of the disk's goes under it: the writers of held files may run on helper
  // threads, and the disk serves one thread at a time.
  std::mutex m_;
  std::map<std::string, Entry> files_;
  long next_id_ = 0;
  std::atomic<bool> holding_{false};
};

}  // namespace quintrel
