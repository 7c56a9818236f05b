/*
 * Keeps a run's temporary files in a map from lowered name to spooled file, and sends to the disk
 * those that may not be spooled. create() adds an entry, find() and open_read() look it up, and
 * removal, hand_over() or keep_on_disk() takes it out. One mutex guards the map, which helper
 * threads may share.
 */
#include "support/temporary_files.h"

#include <cerrno>

#include "support/text.h"

namespace quintrel {

TemporaryFiles::TemporaryFiles(FileSystem& fs, std::size_t budget)
    : fs_(fs), budget_(std::make_shared<SpoolBudget>(budget)) {}

TemporaryFiles::~TemporaryFiles() {
  keep_on_disk();
}

void TemporaryFiles::expect(long long bytes) {
  std::lock_guard<std::mutex> lock(m_);
  // A negative size, meaning unknown, fails the first test before the cast could turn it into a
  // huge unsigned number; a budget of 0 refuses even 0 bytes.
  spooling_ = bytes >= 0 && static_cast<unsigned long long>(bytes) <= budget_->limit() &&
              budget_->limit() > 0;
}

std::unique_ptr<ByteSink> TemporaryFiles::create(const std::string& path, int& err) {
  std::lock_guard<std::mutex> lock(m_);
  std::string key = lowered(path);
  if (auto it = files_.find(key); it != files_.end()) {
    it->second->drop();
    files_.erase(it);
  }
  if (!spooling_ || fs_.kind_of(path) != NameKind::kMissing) return fs_.create_new(path, err);
  auto file = std::make_shared<SpooledFile>(fs_, path, budget_);
  files_.emplace(key, file);
  err = 0;
  return file->writer(file);
}

std::string TemporaryFiles::find(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_);
  auto it = files_.find(lowered(name));
  return it == files_.end() ? std::string() : it->second->path();
}

std::unique_ptr<ByteSource> TemporaryFiles::open_read(const std::string& path, int& err) {
  // This shared pointer keeps the file alive once the lock is released, even if another thread
  // erases its entry meanwhile.
  std::shared_ptr<SpooledFile> file;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = files_.find(lowered(path));
    if (it != files_.end()) file = it->second;
  }
  if (file) return file->open_read(err);
  err = ENOENT;
  return nullptr;
}

void TemporaryFiles::remove(const std::string& path) {
  remove_all({path});
}

void TemporaryFiles::remove_all(const std::vector<std::string>& paths) {
  // Disk paths are only collected under the lock; their removal runs after it is released.
  std::vector<std::string> on_disk;
  {
    std::lock_guard<std::mutex> lock(m_);
    for (const std::string& path : paths) {
      auto it = files_.find(lowered(path));
      if (it != files_.end()) {
        it->second->drop();
        files_.erase(it);
      } else if (fs_.is_regular(path)) {
        on_disk.push_back(path);
      }
    }
  }
  fs_.remove_all(on_disk, helpers_);
}

void TemporaryFiles::hand_over(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = files_.find(lowered(path));
  if (it == files_.end()) return;
  it->second->keep();
  files_.erase(it);
}

void TemporaryFiles::keep_on_disk() {
  std::lock_guard<std::mutex> lock(m_);
  for (auto& [key, file] : files_) file->keep();
  files_.clear();
}

}  // namespace quintrel
