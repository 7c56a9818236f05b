// libzip's archive objects are not shared between threads: every reader of a member
// opens the archive anew (a file by its path, held bytes through a buffer source of
// its own), which reads only the central directory.
#include "platform/zip_members.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace quintrel {

namespace {

// libzip turns a member's DOS time into the time of day when it looks at the member,
// through the C library's time zone, which threads must not set at once: looking is
// done one thread at a time, inflating side by side.
std::mutex looking;

std::string zip_error_text(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

}  // namespace

struct ZipContainer::Handle {
  zip_t* zip = nullptr;
  ~Handle() {
    if (zip) zip_discard(zip);
  }
};

std::shared_ptr<const ZipContainer> ZipContainer::file(std::string path, bool temporary) {
  std::shared_ptr<ZipContainer> c(new ZipContainer);
  c->path_ = std::move(path);
  c->temporary_ = temporary;
  return c;
}

std::shared_ptr<const ZipContainer> ZipContainer::held(std::string bytes) {
  std::shared_ptr<ZipContainer> c(new ZipContainer);
  c->bytes_ = std::move(bytes);
  return c;
}

ZipContainer::~ZipContainer() {
  if (temporary_) std::remove(path_.c_str());
}

std::unique_ptr<ZipContainer::Handle> ZipContainer::open(std::string& why, bool check) const {
  auto h = std::make_unique<Handle>();
  int flags = ZIP_RDONLY | (check ? ZIP_CHECKCONS : 0);
  if (bytes_.empty()) {
    int code = 0;
    h->zip = zip_open(path_.c_str(), flags, &code);
    if (!h->zip) why = zip_error_text(code);
  } else {
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t* src = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &e);
    if (src) {
      h->zip = zip_open_from_source(src, flags, &e);
      if (!h->zip) zip_source_free(src);
    }
    if (!h->zip) why = zip_error_strerror(&e);
    zip_error_fini(&e);
  }
  if (!h->zip) return nullptr;
  return h;
}

bool ZipContainer::entries(std::vector<Entry>& out, std::string& why, bool strict) const {
  std::lock_guard<std::mutex> lock(looking);
  std::unique_ptr<Handle> h = open(why, strict);
  if (!h) return false;
  zip_int64_t n = zip_get_num_entries(h->zip, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(h->zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      why = zip_strerror(h->zip);
      return false;
    }
    Entry e;
    e.index = static_cast<std::uint64_t>(i);
    e.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    e.folder = !e.name.empty() && e.name.back() == '/';
    out.push_back(std::move(e));
  }
  return true;
}

namespace {

// A member as it is inflated. Reading it again from a place opens it anew and passes
// over the bytes before it, as a compressed member cannot be entered in the middle.
class MemberSource : public ByteSource {
 public:
  MemberSource(std::shared_ptr<const ZipContainer> container, std::uint64_t index,
               std::unique_ptr<void, void (*)(void*)> keep, zip_file_t* file, long long size)
      : container_(std::move(container)),
        index_(index),
        keep_(std::move(keep)),
        file_(file),
        size_(size) {}
  ~MemberSource() override {
    if (file_) zip_fclose(file_);
  }
  long read(char* buf, std::size_t n) override {
    zip_int64_t got = zip_fread(file_, buf, n);
    if (got < 0) {
      // A member whose bytes do not match their checksum is told apart from one unread.
      err_ = zip_error_code_zip(zip_file_get_error(file_)) == ZIP_ER_CRC ? EBADMSG : EIO;
      return -1;
    }
    return static_cast<long>(got);
  }
  int error() const override { return err_; }
  long long size_hint() const override { return size_; }

 private:
  std::shared_ptr<const ZipContainer> container_;
  std::uint64_t index_;
  std::unique_ptr<void, void (*)(void*)> keep_;  // the archive the file is read from
  zip_file_t* file_;
  long long size_;
  int err_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> ZipContainer::open_member(std::uint64_t index, std::string& why) const {
  std::lock_guard<std::mutex> lock(looking);
  std::unique_ptr<Handle> h = open(why, false);
  if (!h) return nullptr;
  zip_stat_t st;
  long long size = -1;
  if (zip_stat_index(h->zip, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
    size = static_cast<long long>(st.size);
  }
  zip_file_t* f = zip_fopen_index(h->zip, index, 0);
  if (!f) {
    why = zip_strerror(h->zip);
    return nullptr;
  }
  std::unique_ptr<void, void (*)(void*)> keep(h.release(),
                                              [](void* p) { delete static_cast<Handle*>(p); });
  return std::make_unique<MemberSource>(shared_from_this(), index, std::move(keep), f, size);
}

void ZipMembers::add(const std::string& label, std::shared_ptr<const ZipContainer> container,
                     std::uint64_t index) {
  members_[label] = Member{std::move(container), index};
}

std::unique_ptr<ByteSource> ZipMembers::open_read(const std::string& path, int& err) {
  auto it = members_.find(path);
  if (it == members_.end()) {
    err = ENOENT;
    return nullptr;
  }
  std::string why;
  std::unique_ptr<ByteSource> source = it->second.container->open_member(it->second.index, why);
  if (!source) err = EIO;
  return source;
}

}  // namespace quintrel
