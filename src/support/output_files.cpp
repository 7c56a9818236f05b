/*
 * Keeps the run's outputs in two maps under one mutex, an entry moving from open to done when its
 * sink closes well. track() files the path under a new number and wraps the sink; the wrapper's
 * close() hands that number back through finished(). As the numbers rise, walking either map gives
 * the order of opening. A wrapper holds a reference to this list, so the list must outlive it.
 */
#include "support/output_files.h"

#include <algorithm>

#include "platform/file_system.h"

namespace quintrel {

class TrackedSink : public ByteSink {
 public:
  TrackedSink(std::unique_ptr<ByteSink> inner, OutputFiles& list, long id)
      : inner_(std::move(inner)), list_(list), id_(id) {}
  bool write(const char* data, std::size_t n) override { return inner_->write(data, n); }
  bool close() override {
    // After a failed close, or close_unfinished(), the entry stays open and its path is still told
    // as unfinished.
    bool ok = inner_->close();
    if (ok) list_.finished(id_);
    return ok;
  }
  bool close_unfinished() override { return inner_->close_unfinished(); }
  int error() const override { return inner_->error(); }
  bool writes_on_any_thread() const override { return inner_->writes_on_any_thread(); }

 private:
  std::unique_ptr<ByteSink> inner_;
  OutputFiles& list_;
  long id_;
};

std::unique_ptr<ByteSink> OutputFiles::track(std::unique_ptr<ByteSink> sink,
                                             const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  long id = next_++;
  open_.emplace(id, path);
  return std::make_unique<TrackedSink>(std::move(sink), *this, id);
}

void OutputFiles::finished(long id) {
  std::lock_guard<std::mutex> lock(m_);
  auto it = open_.find(id);
  // A repeated successful close finds its number gone and changes nothing.
  if (it == open_.end()) return;
  done_.insert(*it);
  open_.erase(it);
}

std::vector<std::string> OutputFiles::finished_files() const {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<std::string> paths;
  for (const auto& [id, path] : done_) {
    bool temporary =
        std::find(temporaries_.begin(), temporaries_.end(), path) != temporaries_.end();
    if (!temporary && std::find(paths.begin(), paths.end(), path) == paths.end()) {
      paths.push_back(path);
    }
  }
  return paths;
}

std::vector<std::string> OutputFiles::unfinished() const {
  std::lock_guard<std::mutex> lock(m_);
  std::vector<std::string> paths;
  for (const auto& [id, path] : open_) {
    // A path opened twice has two numbers, so duplicates are dropped here by name.
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

void OutputFiles::note_rows(const std::string& path, long rows) {
  std::lock_guard<std::mutex> lock(m_);
  rows_[path] = rows;
}

std::string OutputFiles::rows_text() const {
  std::vector<long> counts;
  for (const std::string& path : finished_files()) {
    // finished_files() has released the mutex before the loop body runs; holding it across that
    // call would lock a non-recursive mutex twice.
    std::lock_guard<std::mutex> lock(m_);
    auto it = rows_.find(path);
    if (it != rows_.end()) counts.push_back(it->second);
  }
  if (counts.empty()) return "";
  // One differing count brings them all out: 151, 151, 120 gives "151/151/120".
  bool same = std::all_of(counts.begin(), counts.end(), [&](long n) { return n == counts[0]; });
  std::string text = std::to_string(counts[0]);
  for (std::size_t i = 1; !same && i < counts.size(); ++i) text += "/" + std::to_string(counts[i]);
  return text;
}

void OutputFiles::add_temporary(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_);
  if (std::find(temporaries_.begin(), temporaries_.end(), path) == temporaries_.end()) {
    temporaries_.push_back(path);
  }
}

std::string OutputFiles::temporary_named(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_);
  for (const std::string& path : temporaries_) {
    if (same_name_nocase(path, name)) return path;
  }
  return {};
}

std::vector<std::string> OutputFiles::temporaries() const {
  std::lock_guard<std::mutex> lock(m_);
  return temporaries_;
}

}  // namespace quintrel
