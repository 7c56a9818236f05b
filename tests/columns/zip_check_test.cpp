/*
 * Builds small zip files in memory and checks the text that zip_fault() returns for them; an empty
 * text means that no fault was found. zip_of() lays out the bytes, and fault_of() stores them as a
 * file, opens it and passes on the row and cell counts expected per sheet. One test removes parts,
 * bytes or cells, the other breaks the XML while the checksum and the counts still agree.
 */
#include "columns/zip_check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "doubles/memory_file_system.h"

namespace quintrel {
namespace {

// Writes the lowest byte first, the order zip files use: put(out, 20, 2) adds the bytes 20 and 0.
void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Entry {
  std::string name, data;
  std::uint32_t crc_change = 0;  // added to the true checksum
};

// A zip file of stored (uncompressed) parts, then a central directory header.
std::string zip_of(const std::vector<Entry>& entries) {
  std::string z;
  for (const Entry& e : entries) {
    // The checksum is taken from the data as given, so a part that a test has cut still matches
    // it, and the cut must be found from the content. A nonzero crc_change is what makes a
    // mismatch.
    auto crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    put(z, 0x04034b50, 4);
    put(z, 20, 2);  // version
    put(z, 0, 2);   // flags
    put(z, 0, 2);   // stored
    put(z, 0, 4);   // time and date
    put(z, crc + e.crc_change, 4);
    // The size goes in twice, as the compressed and the plain size, which are equal for a stored
    // part.
    put(z, e.data.size(), 4);
    put(z, e.data.size(), 4);
    put(z, e.name.size(), 2);
    put(z, 0, 2);
    z += e.name + e.data;
  }
  put(z, 0x02014b50, 4);
  // With the four bytes before it this makes 46, the length that a test below cuts off to remove
  // the directory header.
  z += std::string(42, '\0');
  return z;
}

std::string fault_of(const std::string& zip, const std::map<std::string, SheetCount>& sheets) {
  MemoryFileSystem fs;
  fs.files()["book.xlsx"] = zip;
  int err = 0;
  auto in = fs.open_read("book.xlsx", err);
  return zip_fault(*in, sheets);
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
  // The cell goes with both its tags, so what is left is still well-formed XML and only the cell
  // count gives the loss away.
  lost.erase(lost.find("<c r=\"B1\">"), std::string("<c r=\"B1\"><v>2</v></c>").size());
  struct Case {
    const char* what;
    std::vector<Entry> entries;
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
      {"checksum", {{sheet, kSheet, 1}}, counts, "part sheet1.xml does not match its checksum"},
      {"sheet missing", {{"xl/workbook.xml", kBook}}, counts, "lacks a sheet"},
      {"a text part is not checked for tags", {{"docProps/thumb.bin", "abc"}}, {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fault_of(zip_of(c.entries), c.counts), c.fault) << c.what;
  }
  std::string whole = zip_of({{sheet, kSheet}});
  // The fixed fields of a part take 30 bytes and the name 24, so 40 bytes end inside the name. The
  // next check keeps the part whole and drops just the directory header.
  EXPECT_EQ(fault_of(whole.substr(0, 40), counts), "is not a whole zip file");
  EXPECT_EQ(fault_of(whole.substr(0, whole.size() - 46), counts), "is not a whole zip file");
  EXPECT_EQ(fault_of("", counts), "is not a whole zip file");
}

// Whole and counted, yet no reader would open it: every XML part must be well-formed.
TEST(ZipCheckTest, FindsXmlThatIsNotWellFormed) {
  const std::string sheet = "xl/worksheets/sheet1.xml";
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
    // None of the edits touches the start tag of a row or cell, so the counts stay right and the
    // fault has to come from the XML itself.
    EXPECT_EQ(fault_of(zip_of({{sheet, c.part}}), {{sheet, SheetCount{2, 3}}}), c.fault) << c.what;
  }
}

}  // namespace
}  // namespace quintrel
