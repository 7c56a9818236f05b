/*
 * Checks the fault text that zip_fault gives for a workbook archive held in memory. The table
 * cases build a real archive with zip_of, pass it through fault_of with the row and cell counts
 * expected of its sheets, and compare the whole message, where an empty string means no fault was
 * found. Damage is done at three stages: to a part's XML before zipping, to a stored byte
 * afterwards, or by cutting the finished archive.
 */
#include "workbook/zip_check.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/zip_members.h"

namespace quintrel {
namespace {

// Cases fill this by position, so {name, data, true} is a spoilt part and {name, data, false,
// true} a deflated one; a field added anywhere but the end would shift them.
struct Entry {
  std::string name, data;
  bool spoilt = false;  // a byte changed after the checksum was taken
  bool deflated = false;
};

// Both have the same length and are well-formed, so swapping them moves no offset and changes no
// count: only the checksum disagrees.
const char kTrue[] = "<v>1</v>", kSpoilt[] = "<v>4</v>";

// A zip file of the parts, written by libzip in memory: stored unless asked, so that a
// spoilt part's byte can be changed where it stands.
std::string zip_of(const std::vector<Entry>& entries) {
  zip_error_t e;
  zip_error_init(&e);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &e);
  EXPECT_NE(src, nullptr);
  // zip_close gives up the archive's reference to the source, so this extra one keeps the written
  // bytes readable afterwards.
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &e);
  EXPECT_NE(z, nullptr);
  for (const Entry& entry : entries) {
    // The final 0 leaves the data owned by the entry. libzip reads it only in zip_close, so the
    // entries must stay alive and unchanged until then.
    zip_source_t* part = zip_source_buffer(z, entry.data.data(), entry.data.size(), 0);
    zip_int64_t i = zip_file_add(z, entry.name.c_str(), part, 0);
    EXPECT_GE(i, 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i),
                             entry.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  // The parts are compressed, checksummed and written into src here, so reading it back has to
  // wait for this.
  EXPECT_EQ(zip_close(z), 0);
  std::string bytes;
  EXPECT_EQ(zip_source_open(src), 0);
  char buf[4096];
  for (zip_int64_t n; (n = zip_source_read(src, buf, sizeof buf)) > 0;) {
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&e);
  for (const Entry& entry : entries) {
    if (!entry.spoilt) continue;
    // The checksum is already in the archive, so a change from here on contradicts it. Searching
    // from the start of this part's data avoids altering a like cell in an earlier part.
    std::size_t at = bytes.find(entry.data);
    EXPECT_NE(at, std::string::npos);
    std::size_t v = bytes.find(kTrue, at);
    bytes.replace(v, std::strlen(kTrue), kSpoilt);
  }
  return bytes;
}

std::string fault_of(const std::string& zip, const std::map<std::string, SheetCount>& sheets) {
  return zip_fault(*ZipContainer::held(zip), sheets);
}

const std::string kSheet =
    "<?xml version=\"1.0\"?>\n<worksheet a=\"1\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><v>3</v></c></row></sheetData></worksheet>\n";
const std::string kBook = "<workbook><sheets/></workbook>";

TEST(ZipCheckTest, FindsWhatACutOrLostStretchLeaves) {
  const std::string sheet = "xl/worksheets/sheet1.xml";
  std::map<std::string, SheetCount> counts = {{sheet, SheetCount{2, 3}}};
  std::string lost = kSheet;
  // Takes out one complete cell element, so the XML stays well-formed and only the count, two
  // cells instead of three, gives the loss away.
  lost.erase(lost.find("<c r=\"B1\">"), std::string("<c r=\"B1\"><v>2</v></c>").size());
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    // A sheet in the archive but not in this map is not counted; one in the map but not in the
    // archive is a fault.
    std::map<std::string, SheetCount> counts;
    std::string fault;
  } cases[] = {
      {"whole", {{"xl/workbook.xml", kBook}, {sheet, kSheet}}, counts, ""},
      {"no count asked", {{sheet, kSheet}}, {}, ""},
      {"end cut off",
       {{sheet, kSheet.substr(0, kSheet.size() - 20)}},
       counts,
       "part sheet1.xml was cut short"},
      {"a cell lost inside", {{sheet, lost}}, counts, "part sheet1.xml was cut short"},
      {"a row more than written",
       {{sheet, kSheet}},
       {{sheet, SheetCount{1, 3}}},
       "part sheet1.xml was cut short"},
      {"other part cut",
       {{"xl/workbook.xml", kBook.substr(0, 12)}, {sheet, kSheet}},
       counts,
       "part workbook.xml was cut short"},
      {"deflated",
       {{"xl/workbook.xml", kBook, false, true}, {sheet, kSheet, false, true}},
       counts,
       ""},
      {"checksum", {{sheet, kSheet, true}}, counts, "part sheet1.xml does not match its checksum"},
      {"sheet missing", {{"xl/workbook.xml", kBook}}, counts, "lacks a sheet"},
      {"a text part is not checked for tags", {{"docProps/thumb.bin", "abc"}}, {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fault_of(zip_of(c.entries), c.counts), c.fault) << c.what;
  }
  std::string whole = zip_of({{sheet, kSheet}});
  // A zip entry starts with a 30-byte header and its name, here 24 bytes, so 40 bytes end inside
  // the name, before any data.
  EXPECT_EQ(fault_of(whole.substr(0, 40), counts), "is not a whole zip file");
  // Its end of central directory record, the last 22 bytes, cut away.
  EXPECT_EQ(fault_of(whole.substr(0, whole.size() - 22), counts), "is not a whole zip file");
  EXPECT_EQ(fault_of("", counts), "is not a whole zip file");
}

// Whole and counted, yet no reader would open it: every XML part must be well-formed.
TEST(ZipCheckTest, FindsXmlThatIsNotWellFormed) {
  const std::string sheet = "xl/worksheets/sheet1.xml";
  // The from text must occur in kSheet, or replace throws on the failed find; only its first
  // occurrence changes.
  auto with = [](const std::string& from, const std::string& to) {
    std::string s = kSheet;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* what;
    std::string part;
    std::string fault;
  } cases[] = {
      {"a Latin-1 byte in UTF-8", with("<v>1</v>", "<v>\xE9</v>"),
       "part sheet1.xml is not well-formed XML (line 2: not well-formed (invalid token))"},
      {"a control byte", with("<v>1</v>", std::string("<v>\x01</v>")),
       "part sheet1.xml is not well-formed XML (line 2: not well-formed (invalid token))"},
      {"a reference to a NUL", with("<v>1</v>", "<v>&#0;</v>"),
       "part sheet1.xml is not well-formed XML (line 2: reference to invalid character "
       "number)"},
      {"tags crossed", with("<v>1</v></c>", "<v>1</c></v>"),
       "part sheet1.xml is not well-formed XML (line 2: mismatched tag)"},
      {"a bare ampersand", with("<v>1</v>", "<v>A&B</v>"),
       "part sheet1.xml is not well-formed XML (line 2: not well-formed (invalid token))"},
      {"text after the root", kSheet + "<worksheet/>",
       "part sheet1.xml is not well-formed XML (line 3: junk after document element)"},
      {"well-formed UTF-8 text", with("<v>1</v>", "<v>SE\xC3\x91OR \xEF\xBF\xBD</v>"), ""},
  };
  for (const Case& c : cases) {
    // The edits leave two rows and three cells in place, so the same counts serve every case and
    // the XML fault is what gets reported.
    EXPECT_EQ(fault_of(zip_of({{sheet, c.part}}), {{sheet, SheetCount{2, 3}}}), c.fault) << c.what;
  }
}

}  // namespace
}  // namespace quintrel
