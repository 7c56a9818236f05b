/*
 * Checks two helpers used when channel files are joined into one record: one takes the channel
 * digits out of a file name, the other says in words how a file's identity differs from the first
 * file's, or returns an empty string when the two agree.
 */
#include "driver/record_join.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(WithoutChannelPart, DropsTheDigitsThatReadAsTheStationChannel) {
  struct Case {
    const char* name;
    // The digits are compared as a number, so 001 matches station 1; a separator before them goes
    // too, as in "ce24386_003.v2" with 3, which leaves "ce24386.v2".
    int station;
    const char* want;
  };
  const Case cases[] = {
      {"CHAN001.V2", 1, "CHAN.V2"},
      {"ce24386_003.v2", 3, "ce24386.v2"},
      {"ce24386-12.v2", 12, "ce24386.v2"},
      {"st9c010.v1.txt", 10, "st9c.v1.txt"},
      {"ridge", 7, "ridge"},
      {"chan002.v2", 3, "chan002.v2"},      // other digits than the channel's
      {"ce58667.v2", 58667, "ce58667.v2"},  // a station code, not a channel part
      {"001.v2", 1, "001.v2"},              // nothing would be left
      {"_001.v2", 1, "_001.v2"},
      {"x1234567.v2", 1234567, "x1234567.v2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_channel_part(c.name, c.station), c.want) << c.name;
  }
}

TEST(NotOfRecord, NamesTheFirstFactThatDiffers) {
  RecordIdentity first;
  first.nVol = 2;
  first.station = 1;
  first.lines = {"QUAKE  JUNE 3", "STATION 1   REC 9"};
  first.dt = {0.01f, 0.01f, 0.01f};
  struct Case {
    // A plain function pointer suffices because the lambdas in the table capture nothing.
    void (*change)(RecordIdentity&);
    const char* want;
  };
  const Case cases[] = {
      {[](RecordIdentity&) {}, ""},
      {[](RecordIdentity& id) { id.lines.event += "   "; }, ""},  // blanks at the end
      {[](RecordIdentity& id) { id.dt[1] = 0.0105f; }, ""},       // within 0.001 s
      {[](RecordIdentity& id) { id.nVol = 1; }, "is a V1 digital record, a.v2 a V2 file"},
      {[](RecordIdentity& id) { id.lines.event = "OTHER QUAKE"; },
       "has the record identification line \"OTHER QUAKE\", a.v2 has \"QUAKE  JUNE 3\""},
      {[](RecordIdentity& id) { id.lines.place = "STATION 2"; },
       "has the station line \"STATION 2\", a.v2 has \"STATION 1   REC 9\""},
      {[](RecordIdentity& id) { id.dt[2] = 0.02f; },
       "has the displ time step .020 s, a.v2 has .010 s"},
  };
  for (const Case& c : cases) {
    // Each case alters a new copy, so no change carries over to the next.
    RecordIdentity id = first;
    c.change(id);
    EXPECT_EQ(not_of_record(id, first, "a.v2"), c.want);
  }
  RecordIdentity film = first, digital = first;
  film.nVol = digital.nVol = 1;
  film.film = true;
  EXPECT_EQ(not_of_record(film, digital, "a.v1"), "is a V1 film record, a.v1 a V1 digital record");
  RecordIdentity v3 = first, other = first;
  v3.nVol = other.nVol = 3;
  other.nPrds = 91;
  v3.nPrds = 100;
  // The first argument is the subject of the sentence and the second supplies the comparison, so
  // swapping them would swap 100 and 91.
  EXPECT_EQ(not_of_record(v3, other, "a.v3"), "has 100 periods, a.v3 has 91");
}

}  // namespace
}  // namespace quintrel
