// The parts are read through their local headers in file order, which is
// how the workbook library writes them (sizes in the header, no trailing
// descriptors); the central directory after them ends the walk. Each part is
// inflated through a small buffer and its XML fed to a streaming parser as it
// comes, so a part of any size takes the same memory.
#include "columns/zip_check.h"

#include <expat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file_system.h"

namespace quintrel {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::size_t kChunk = 1 << 16;

// The file read in order, a chunk at a time.
class Reader {
 public:
  explicit Reader(ByteSource& in) : in_(in), buf_(kChunk) {}
  // Up to n bytes; fewer only at the end of the file.
  std::size_t read(char* to, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      if (at_ == end_ && !fill()) break;
      std::size_t k = std::min(n - got, end_ - at_);
      std::memcpy(to + got, buf_.data() + at_, k);
      at_ += k;
      got += k;
    }
    return got;
  }
  bool failed() const { return failed_; }

 private:
  bool fill() {
    long n = in_.read(buf_.data(), buf_.size());
    if (n < 0) failed_ = true;
    at_ = 0;
    end_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    return end_ > 0;
  }
  ByteSource& in_;
  std::vector<char> buf_;
  std::size_t at_ = 0, end_ = 0;
  bool failed_ = false;
};

std::uint64_t le(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

bool is_xml(const std::string& name) {
  auto ends = [&](const char* tail) {
    std::size_t n = std::strlen(tail);
    return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
  };
  return ends(".xml") || ends(".rels");
}

struct Part {
  std::string name;
  unsigned method = 0;
  std::uint32_t crc = 0;
  std::uint64_t packed = 0, size = 0;
  const SheetCount* count = nullptr;  // what a sheet's part must hold
};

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

// Inflates (or copies) the part's data; "" when it is whole.
std::string check_part(Reader& r, const Part& p) {
  z_stream z{};
  if (p.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) return "cannot be inflated";
  std::vector<char> in(kChunk), out(kChunk);
  bool xml = is_xml(p.name);
  XmlCheck check;
  std::uint64_t left = p.packed, made = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  int status = Z_OK;
  auto take = [&](const char* data, std::size_t n) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
    made += n;
    if (xml) check.feed(data, n);
  };
  while (left > 0 && status != Z_STREAM_END) {
    std::size_t n =
        r.read(in.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
    if (n == 0) break;
    left -= n;
    if (p.method == 0) {
      take(in.data(), n);
      continue;
    }
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(n);
    while (z.avail_in > 0 && status == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      status = inflate(&z, Z_NO_FLUSH);
      take(out.data(), out.size() - z.avail_out);
    }
    if (status != Z_OK && status != Z_STREAM_END) break;
  }
  if (p.method == 8) inflateEnd(&z);
  if (left > 0 || (p.method == 8 && status != Z_STREAM_END)) return "is damaged";
  if (made != p.size || crc != p.crc) return "does not match its checksum";
  if (xml) {
    std::string fault = check.end();
    if (!fault.empty()) return fault;
  }
  if (p.count && (check.rows() != p.count->rows || check.cells() != p.count->cells)) {
    return "was cut short";
  }
  return "";
}

}  // namespace

std::string zip_fault(ByteSource& in, const std::map<std::string, SheetCount>& sheets) {
  Reader r(in);
  std::size_t parts = 0, counted = 0;
  for (;;) {
    std::array<unsigned char, 30> h{};
    std::size_t got = r.read(reinterpret_cast<char*>(h.data()), 4);
    std::uint32_t sig = got == 4 ? static_cast<std::uint32_t>(le(h.data(), 4)) : 0;
    if (sig == kCentralHeader && parts > 0) {
      if (counted != sheets.size()) return "lacks a sheet";
      break;
    }
    if (sig != kLocalHeader || r.read(reinterpret_cast<char*>(h.data()) + 4, 26) != 26) {
      return r.failed() ? "cannot be read back" : "is not a whole zip file";
    }
    Part p;
    unsigned flags = static_cast<unsigned>(le(&h[6], 2));
    p.method = static_cast<unsigned>(le(&h[8], 2));
    p.crc = static_cast<std::uint32_t>(le(&h[14], 4));
    p.packed = le(&h[18], 4);
    p.size = le(&h[22], 4);
    std::size_t name_len = le(&h[26], 2), extra_len = le(&h[28], 2);
    std::string name(name_len, '\0'), extra(extra_len, '\0');
    if (r.read(name.data(), name_len) != name_len || r.read(extra.data(), extra_len) != extra_len) {
      return "is not a whole zip file";
    }
    p.name = name;
    auto sheet = sheets.find(name);
    if (sheet != sheets.end()) {
      p.count = &sheet->second;
      ++counted;
    }
    // Sizes too large for the header stand in the extra field of large files.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
      const auto* e = reinterpret_cast<const unsigned char*>(extra.data() + at);
      std::size_t len = le(e + 2, 2);
      if (le(e, 2) == 1 && at + 4 + len <= extra.size()) {
        std::size_t k = 4;
        if (p.size == 0xFFFFFFFFu && k + 8 <= 4 + len) p.size = le(e + k, 8), k += 8;
        if (p.packed == 0xFFFFFFFFu && k + 8 <= 4 + len) p.packed = le(e + k, 8);
      }
      at += 4 + len;
    }
    if ((flags & 8) != 0 || (p.method != 0 && p.method != 8)) {
      return "part " + p.name + " is stored in a way this check does not read";
    }
    std::string fault = check_part(r, p);
    if (!fault.empty()) return "part " + p.name.substr(p.name.find_last_of('/') + 1) + " " + fault;
    ++parts;
  }
  return "";
}

}  // namespace quintrel
