// Each part is inflated by libzip through a small buffer, which also checks its
// size and checksum at its end, and its XML fed to a streaming parser as it
// comes, so a part of any size takes the same memory.
#include "workbook/zip_check.h"

#include <expat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/zip_members.h"

namespace quintrel {

namespace {

constexpr std::size_t kChunk = 1 << 16;

bool is_xml(const std::string& name) {
  auto ends = [&](const char* tail) {
    std::size_t n = std::strlen(tail);
    return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
  };
  return ends(".xml") || ends(".rels");
}

// A part's XML checked as it streams by: well-formed to its end, and in a sheet
// its rows and cells counted.
class XmlCheck {
 public:
  XmlCheck() : parser_(XML_ParserCreate(nullptr)) {
    if (parser_) {
      XML_SetUserData(parser_, this);
      XML_SetStartElementHandler(parser_, start);
    }
  }
  ~XmlCheck() {
    if (parser_) XML_ParserFree(parser_);
  }
  XmlCheck(const XmlCheck&) = delete;
  XmlCheck& operator=(const XmlCheck&) = delete;

  void feed(const char* data, std::size_t n) {
    if (!fault_.empty()) return;
    if (!parser_) {
      fault_ = "cannot be parsed";
      return;
    }
    if (XML_Parse(parser_, data, static_cast<int>(n), XML_FALSE) == XML_STATUS_ERROR) {
      fault_ = "is not well-formed XML (line " + std::to_string(XML_GetCurrentLineNumber(parser_)) +
               ": " + XML_ErrorString(XML_GetErrorCode(parser_)) + ")";
    }
  }
  // "" when the XML was whole; a part that ends before its root element is cut short.
  std::string end() {
    if (fault_.empty() && XML_Parse(parser_, nullptr, 0, XML_TRUE) == XML_STATUS_ERROR) {
      fault_ = "was cut short";
    }
    return fault_;
  }
  long rows() const { return rows_; }
  long cells() const { return cells_; }

 private:
  static void XMLCALL start(void* self, const XML_Char* name, const XML_Char**) {
    auto* check = static_cast<XmlCheck*>(self);
    if (std::strcmp(name, "row") == 0) ++check->rows_;
    if (std::strcmp(name, "c") == 0) ++check->cells_;
  }
  XML_Parser parser_;
  std::string fault_;
  long rows_ = 0, cells_ = 0;
};

// Reads the part's bytes to their end; "" when it is whole.
std::string check_part(ByteSource& in, const std::string& name, std::uint64_t size,
                       const SheetCount* count, long long& done,
                       const std::function<void(long long, long long)>& step, long long all) {
  std::vector<char> buf(kChunk);
  bool xml = is_xml(name);
  XmlCheck check;
  std::uint64_t made = 0;
  for (;;) {
    long n = in.read(buf.data(), buf.size());
    if (n < 0) return in.error() == EBADMSG ? "does not match its checksum" : "is damaged";
    if (n == 0) break;
    made += static_cast<std::uint64_t>(n);
    done += n;
    if (step) step(done, all);
    if (xml) check.feed(buf.data(), static_cast<std::size_t>(n));
  }
  if (made != size) return "does not match its checksum";
  if (xml) {
    std::string fault = check.end();
    if (!fault.empty()) return fault;
  }
  if (count && (check.rows() != count->rows || check.cells() != count->cells)) {
    return "was cut short";
  }
  return "";
}

}  // namespace

std::string zip_fault(const ZipContainer& zip, const std::map<std::string, SheetCount>& sheets,
                      const std::function<void(long long, long long)>& step) {
  std::vector<ZipContainer::Entry> entries;
  std::string why;
  // The workbook library's archives fail libzip's strict comparison of local headers
  // with the directory; every part's size and checksum are checked as it is read.
  if (!zip.entries(entries, why, false) || entries.empty()) return "is not a whole zip file";
  long long all = 0, done = 0;
  for (const ZipContainer::Entry& e : entries) all += static_cast<long long>(e.size);
  std::size_t counted = 0;
  for (const ZipContainer::Entry& e : entries) {
    if (e.folder) continue;
    std::string part = "part " + e.name.substr(e.name.find_last_of('/') + 1) + " ";
    if (e.encrypted) return "part " + e.name + " is stored in a way this check does not read";
    auto sheet = sheets.find(e.name);
    const SheetCount* count = nullptr;
    if (sheet != sheets.end()) {
      count = &sheet->second;
      ++counted;
    }
    std::unique_ptr<ByteSource> in = zip.open_member(e.index, why);
    if (!in) return part + "is damaged";
    std::string fault = check_part(*in, e.name, e.size, count, done, step, all);
    if (!fault.empty()) return part + fault;
  }
  if (counted != sheets.size()) return "lacks a sheet";
  return "";
}

}  // namespace quintrel
