/*
 * Reads whole records from bytes in memory and checks what the reading hands to its sink, what it
 * enters in the channel table and how it reports failure. Trace turns the sink's calls into short
 * event texts and a count of values, which the tests compare with the example files or with a
 * second reading. An empty optional from read_record means success, so EXPECT_FALSE on it asserts
 * that nothing went wrong.
 */
#include "driver/record_reading.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "columns/channel_table.h"
#include "platform/reading_file_system.h"
#include "volume/record_sink.h"
#include "volume/volume_layout.h"

namespace quintrel {
namespace {

// What a reading handed on, as text: one entry per channel, block, line and spectrum.
struct Trace : RecordSink {
  std::vector<std::string> events;
  std::size_t values = 0;
  std::vector<std::string> texts;  // the fields of the data blocks, in order
  void channel(int nVol, bool film, const ChannelHeaders& h, int, int) override {
    events.push_back("channel V" + std::to_string(nVol) + (film ? " film " : " ") +
                     std::to_string(h.Ihdr(3)));
  }
  void block(int kind, int npts, float) override {
    events.push_back("block " + std::to_string(kind) + " " + std::to_string(npts));
  }
  void fields(std::span<const std::string_view> v) override {
    values += v.size();
    // The views point into text owned by the reader, so the fields are copied into strings to
    // outlast the call.
    texts.insert(texts.end(), v.begin(), v.end());
  }
  void pairs(std::span<const float> t, std::span<const float> a) override {
    ASSERT_EQ(t.size(), a.size());
    // A time and its acceleration count as one value.
    values += t.size();
  }
  void spectra_channel(const ChannelHeaders& h, std::span<const float> d,
                       std::span<const float> p) override {
    events.push_back("spectra " + std::to_string(h.Ihdr(3)) + " " + std::to_string(d.size()) + "x" +
                     std::to_string(p.size()));
  }
  void spectrum(std::string_view kind, int damping, std::string_view f,
                std::size_t width) override {
    // The spectrum arrives as one run of fixed-width fields: 80 characters at width 10 count as 8
    // values.
    values += f.size() / width;
    // Recording the kind for the first damping alone gives one event per spectrum kind, however
    // many dampings follow.
    if (damping == 0) events.push_back(std::string(kind));
  }
};

std::string example(const std::string& name) {
  // Binary mode keeps the CRLF line ends, on which the column arithmetic of the tests below
  // depends.
  std::ifstream in(std::string(QUINTREL_EXAMPLES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<ReadFailure> read_bytes(const std::string& bytes, Trace& trace,
                                      ChannelTable* table = nullptr) {
  ReadingFileSystem fs =
      ReadingFileSystem::of_bytes("rec.v2", std::make_shared<const std::string>(bytes));
  return read_record(fs, "rec.v2", trace, table);
}

TEST(RecordReading, EachKindOfFileHandsOnItsChannelsAndEveryValue) {
  struct Case {
    const char* file;
    std::size_t values;
    std::vector<std::string> first_events;
  };
  const Case cases[] = {
      {"quake_v2.v2", 9000, {"channel V2 12", "block 0 1000", "block 1 1000", "block 2 1000"}},
      {"quake_v1.v1", 2000 + 1995 + 1990, {"channel V1 1", "block 0 2000"}},
      {"film_v1.v1", 300, {"channel V1 film 1", "channel V1 film 3"}},
  };
  for (const Case& c : cases) {
    Trace trace;
    EXPECT_FALSE(read_bytes(example(c.file), trace)) << c.file;
    EXPECT_EQ(trace.values, c.values) << c.file;
    // Guards the indexing below, which compares only the first events of each file.
    ASSERT_GE(trace.events.size(), c.first_events.size()) << c.file;
    for (std::size_t i = 0; i < c.first_events.size(); ++i) {
      EXPECT_EQ(trace.events[i], c.first_events[i]) << c.file;
    }
  }
}

TEST(RecordReading, EveryDataLineHandsOnItsFieldsAsTheyStandWhateverItsLength) {
  // The acceleration block of the V2 example: lines 47 to 171, eight fields of ten
  // characters each, CRLF line ends. Three lines are made unlike the others: one longer
  // than its fields, one cut inside its last field, one ending in LF alone.
  std::string text = example("quake_v2.v2");
  std::vector<std::string> lines;
  // Each piece keeps its line end. The text must finish with '\n', because the loop moves on by
  // finding the next one.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  ASSERT_NE(lines[45].find("1000 POINTS OF ACCEL DATA"), std::string::npos);
  lines[48].insert(80, "  ");
  // Keeps 7 of the last field's 10 characters, since that field occupies columns 71 to 80.
  lines[51] = lines[51].substr(0, 77) + "\r\n";
  // Removes the CR at index 80 and leaves the LF.
  lines[52].erase(80, 1);
  std::string changed;
  for (const std::string& l : lines) changed += l;
  Trace trace;
  ASSERT_FALSE(read_bytes(changed, trace));
  ASSERT_GE(trace.texts.size(), 1000u);
  for (std::size_t i = 0; i < 1000; ++i) {
    // Value i is on data line i / 8 at column offset (i % 8) * 10. For i = 47 that is index 51,
    // offset 70, the field cut short above.
    std::string line = lines[46 + i / 8];
    line = line.substr(0, line.find_first_of("\r\n"));
    std::size_t at = (i % 8) * 10;
    // A field that starts beyond the end of its line is expected to be empty.
    std::string field = at < line.size() ? line.substr(at, 10) : "";
    ASSERT_EQ(trace.texts[i], field) << "value " << i + 1;
  }
  EXPECT_EQ(trace.texts[8 * 5 + 7], "     4.") << "the field cut short";
}

TEST(RecordReading, SpectraComeWithTheirDampingsAndPeriods) {
  Trace trace;
  EXPECT_FALSE(read_bytes(example("quake_v3.v3"), trace));
  ASSERT_FALSE(trace.events.empty());
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(trace.events[0].rfind("spectra 1 ", 0), 0u) << trace.events[0];
  EXPECT_GT(trace.values, 0u);
}

// The examples' text read by hand: each channel line's component, the units the text
// header (film) or the announcing lines (V2) and the header's trigger or start time.
TEST(RecordReading, TheChannelTableHoldsWhatTheRecordStates) {
  struct Case {
    const char* file;
    const char* start_time;
    std::vector<std::string> components;
    const char* kind;
    const char* unit;
    const char* written;
  };
  const Case cases[] = {
      // A film channel's pairs have no pair file in a reading: its facts come all the same.
      {"film_v1.v1", "04:17:55.340 PDT", {"N00E", "UP"}, "pairs", "g", "G"},
      {"quake_v2.v2", "04:17:52.3", {"N00E", "UP", "N90E"}, "acc", "cm/s2", "CM/SEC2"},
      {"quake_v3.v3", "06:21:41.2 PST", {"360 DEG", "UP", "90 DEG"}, "Sa", "g", "G"},
  };
  for (const Case& c : cases) {
    Trace trace;
    ChannelTable table;
    ASSERT_FALSE(read_bytes(example(c.file), trace, &table)) << c.file;
    EXPECT_EQ(table.start_time, c.start_time) << c.file;
    EXPECT_FALSE(table.station.empty()) << c.file;
    ASSERT_EQ(table.rows().size(), c.components.size()) << c.file;
    for (std::size_t i = 0; i < c.components.size(); ++i) {
      const ChannelRow& row = table.rows()[i];
      EXPECT_EQ(row.component, c.components[i]) << c.file << " row " << i;
      const KindFacts* f = row.find(c.kind);
      ASSERT_NE(f, nullptr) << c.file << " row " << i;
      // The unit member holds the program's own spelling, such as cm/s2, and text the one in the
      // file, such as CM/SEC2.
      EXPECT_EQ(f->unit.unit, c.unit) << c.file;
      EXPECT_EQ(f->unit.text, c.written) << c.file;
    }
  }
}

TEST(RecordReading, AFailureIsTheProgramsMessageAndWhereItWasMet) {
  std::string text = example("quake_v2.v2");
  Trace trace;
  std::optional<ReadFailure> f = read_bytes(text.substr(0, text.size() / 2), trace);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->message.empty());
  EXPECT_NE(f->where.find("rec.v2 ends at line"), std::string::npos) << f->where;
  EXPECT_NE(f->where.front(), ' ');
}

TEST(RecordReading, EveryTruncationEndsInAResultOrAFailure) {
  std::string text = example("quake_v3.v3");
  // Starts with an empty file. Either outcome is accepted at each cut; what matters is that the
  // reading returns and that a failure carries a message.
  for (std::size_t n = 0; n < text.size(); n += 997) {
    Trace trace;
    std::optional<ReadFailure> f = read_bytes(text.substr(0, n), trace);
    if (f) {
      EXPECT_FALSE(f->message.empty()) << n;
    }
  }
}

TEST(RecordReading, TwoThreadsReadTwoFilesAsEachReadsAlone) {
  const std::string files[] = {example("quake_v2.v2"), example("quake_v3.v3")};
  Trace alone[2], together[2];
  // The readings done alone come first and serve as the expected result for the threads.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(read_bytes(files[i], alone[i]));
  std::thread a([&] { EXPECT_FALSE(read_bytes(files[0], together[0])); });
  std::thread b([&] { EXPECT_FALSE(read_bytes(files[1], together[1])); });
  // Both threads must have ended before their traces are compared.
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(together[i].events, alone[i].events);
    EXPECT_EQ(together[i].values, alone[i].values);
  }
}

TEST(RecordReading, AMissingFileIsSaidToBeMissing) {
  ReadingFileSystem fs = ReadingFileSystem::of_path("no/such/file.v2");
  Trace trace;
  std::optional<ReadFailure> f = read_record(fs, "no/such/file.v2", trace);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->missing);
}

TEST(RecordReading, TheFileSystemOfAReadingWritesNothing) {
  ReadingFileSystem fs = ReadingFileSystem::of_bytes("a.v2", std::make_shared<const std::string>());
  int err = 0;
  std::unique_ptr<ByteSink> sink = fs.open_write("quintrel.log", false, err);
  ASSERT_TRUE(sink);
  // The write and the close report success although nothing is kept, so code that writes a log can
  // run unchanged during a reading.
  EXPECT_TRUE(sink->write("x", 1));
  EXPECT_TRUE(sink->close());
  EXPECT_FALSE(fs.exists("quintrel.log"));
  EXPECT_TRUE(fs.exists("a.v2"));
}

}  // namespace
}  // namespace quintrel
