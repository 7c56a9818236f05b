#include "volume/stated_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "volume/block_kinds.h"

namespace quintrel {
namespace {

TEST(StatedUnitsTest, TheUnitIsTheWordAfterTheFirstInAfterTheKindsWord) {
  const char* units = "UNITS:  SD IN CM,  SV AND PSV IN CM/SEC,  SA IN G.";
  struct Case {
    const char* text;
    const char* word;
    const char* unit;
  } cases[] = {
      {"  1000 POINTS OF ACCEL DATA AT 0.0100 SEC, IN CM/SEC2.  (8F10.3)", "", "CM/SEC2"},
      {"  1000 POINTS OF DISPL DATA AT 0.0100 SEC, IN CM.  (8F10.3)", "", "CM"},
      {units, "SD", "CM"},
      {units, "SV", "CM/SEC"},
      {units, "PSV", "CM/SEC"},
      {units, "Sa", "G"},
      {"ACCELERATION IN G.   NO INSTRUMENT OR BASELINE CORRECTION APPLIED", "acceleration", "G"},
      {"accel in cm/s/s (8f10.3)", "", "cm/s/s"},
      {"INSTR PERIOD=.040 SEC  DAMPING=.600", "", ""},   // "IN" only as a whole word
      {"  1000 POINTS AT .01 SEC IN (8F10.3)", "", ""},  // the descriptor is no unit
      {"SAMPLES IN", "", ""},
      {"SD IN CM", "SA", ""},
      {"PSV IN CM/SEC", "SV", ""},  // "SV" inside "PSV" is not the word
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unit_named(c.text, c.word), c.unit) << c.text << " / " << c.word;
  }
}

TEST(StatedUnitsTest, UnitsAsWrittenBecomeOneVocabulary) {
  const std::pair<const char*, const char*> cases[] = {
      {"CM/SEC/SEC", "cm/s2"},
      {"cm/sec2", "cm/s2"},
      {"cm/s**2", "cm/s2"},
      {"CM/SEC", "cm/s"},
      {"cm.", "cm"},
      {"G", "g"},
      {"G/10.", "g/10"},
      {"inches", "in"},
      {"in/sec", "in/s"},
      {"fraction of g", "g"},
      {"REAL", ""},
      {"FILE", ""},
      {"cm/min", ""},
      {"", ""},
  };
  for (const auto& [written, unit] : cases) EXPECT_EQ(unit_word(written), unit) << written;
}

// The shapes real files state their units in, each kind with its announcing line (empty
// for none) and its text header lines.
TEST(StatedUnitsTest, EachKindTakesTheUnitItsRecordStates) {
  const std::string uncor_g10 = "UNITS OF UNCOR ACCEL ARE SEC AND G/10.";
  const std::string spectra =
      "Units for spectra are inches and sec, except Sa is in fraction of g.";
  const std::string spectra_upper =
      "UNITS FOR SPECTRA ARE INCHES AND SEC, EXCEPT SA IS IN FRACTION OF G.";
  const std::string spectra_old = "UNITS:  SD IN CM,  SV AND PSV IN CM/SEC,  SA IN G.";
  const std::string per_kind = "ACCELERATION IN CM/SEC/SEC, VELOCITY IN CM/SEC, DISPLACEMENT IN CM";
  struct Case {
    const char* kind;
    std::string line;
    std::vector<std::string> text;
    const char* unit;
    const char* as_written;
  } cases[] = {
      // V1 digital
      {"A1",
       " 13200 Accelerogram points at 200 pts/sec in units of g .      Format: (8f9.6)",
       {},
       "g",
       "g"},
      {"A1", "  2000 points in units of g.  Format: (8f9.6)", {}, "g", "g"},
      {"A1",
       "  2000 points at 200 sps   Format: (8f9.6)",
       {"Units of uncor data are sec and g ."},
       "g",
       "g"},
      {"A1",
       "    21 POINTS OF UNCORRECTED ACCEL DATA AT .005 SEC, IN G.  (8F9.6)",
       {uncor_g10},
       "g",
       "G"},  // the block's own line wins
      // V1 film: no announcing line
      {"pairs", "", {"CHAN  1:  N00E", uncor_g10}, "g/10", "G/10"},
      {"pairs",
       "",
       {"ACCELERATION IN G.   NO INSTRUMENT OR BASELINE CORRECTION APPLIED"},
       "g",
       "G"},
      // V2 older and newer
      {"A",
       " 3251 POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM/SEC/SEC)",
       {uncor_g10},
       "cm/s2",
       "CM/SEC/SEC"},
      {"V",
       " 3251 POINTS OF VELOC DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM/SEC)",
       {},
       "cm/s",
       "CM/SEC"},
      {"D", " 3251 POINTS OF DISPL DATA EQUALLY SPACED AT  .020 SEC.  (UNITS: CM)", {}, "cm", "CM"},
      {"A",
       " 8000 points of accel data equally spaced at  .010 sec, in cm/sec2. (8f10.6)",
       {},
       "cm/s2",
       "cm/sec2"},
      {"V",
       " 8000 points of veloc data equally spaced at  .010 sec, in cm/sec. (8f10.6)",
       {},
       "cm/s",
       "cm/sec"},
      {"D",
       " 8000 points of displ data equally spaced at  .010 sec, in cm. (8f10.6)",
       {},
       "cm",
       "cm"},
      // A V2 film record's statement of its uncorrected data is not the corrected unit.
      {"A", " 3251 POINTS OF ACCEL DATA EQUALLY SPACED AT  .020 SEC.", {uncor_g10}, "", ""},
      {"V", "  1000 POINTS OF VELOC DATA AT 0.0100 SEC  (8F10.3)", {per_kind}, "cm/s", "CM/SEC"},
      {"D",
       "  1000 POINTS OF DISPL DATA IN FILE (8F10.3)",
       {"PEAK ACCEL, VELOC, DISPL IN REAL HEADER"},
       "",
       ""},
      {"A1", "  2000 POINTS AT .005 SEC  (8F9.6)", {"INSTR PERIOD=.040 SEC"}, "", ""},
      // V3
      {"Sa", "", {spectra}, "g", "fraction of g"},
      {"Sv", "", {spectra}, "in/s", "inches and sec"},
      {"Sd", "", {spectra}, "in", "inches and sec"},
      {"PSV", "", {spectra}, "in/s", "inches and sec"},
      {"Sd", "", {spectra_upper}, "in", "INCHES AND SEC"},
      {"Sa", "", {spectra_upper}, "g", "FRACTION OF G"},
      {"Sa", "", {spectra_old}, "g", "G"},
      {"Sv", "", {spectra_old}, "cm/s", "CM/SEC"},
      {"Sd", "", {"PEAK ACCELERATION =  -231.8 CM/SEC/SEC AT  4.82 SEC", spectra_old}, "cm", "CM"},
      {"PSV", "", {"NO SPECTRA UNITS HERE"}, "", ""},
  };
  for (const Case& c : cases) {
    const BlockKind* kind = find_block_kind(c.kind);
    ASSERT_NE(kind, nullptr) << c.kind;
    StatedUnit u = unit_stated(*kind, c.line, c.text);
    EXPECT_EQ(u.unit, c.unit) << c.kind << ": " << c.line;
    EXPECT_EQ(u.text, c.as_written) << c.kind << ": " << c.line;
    EXPECT_EQ(u.shown(), *c.unit ? c.unit : "unit not stated") << c.kind << ": " << c.line;
  }
}

TEST(StatedUnitsTest, TheComponentIsReadFromTheChannelLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"Chan  1:  90 Deg", "90 Deg"},
      {"Chan  3: 360 Deg", "360 Deg"},
      {"Chan  2:  Up", "Up"},
      {"Chan  4:  Long", "Long"},
      {"Chan  5:  Tran", "Tran"},
      {"CHAN   1:  N00E   INSTR PERIOD = 0.042 SEC   DAMPING = 0.61", "N00E"},
      {"CHANNEL 12:  UP     PEAK ACCEL, VELOC, DISPL IN REAL HEADER", "UP"},
      {"CHAN  14:  090 DEG   INSTR PERIOD = 0.041 SEC   DAMPING = 0.60", "090 DEG"},
      {"Chan  7:  S45W", "S45W"},
      {"CHAN  14:  12 SAMPLES", ""},
      {"STATION 24278 CHANNEL DATA", ""},
      {"INSTR PERIOD = 0.042 SEC", ""},
      {"", ""},
  };
  for (const auto& [line, component] : cases) {
    EXPECT_EQ(component_stated(line), component) << line;
  }
}

TEST(StatedUnitsTest, TheStartTimeIsTheTextAfterItsWord) {
  struct Case {
    std::vector<std::string> lines;
    const char* time;
  } cases[] = {
      {{"TRIGGER TIME 09:23:44.120 PST    PRE-EVENT MEMORY 5.00 SEC"}, "09:23:44.120 PST"},
      {{"REC 91-154-B        ACCELEROGRAPH SN 5127   RECORD START 04:17:52.3              ",
        "TRIGGERED ON VERTICAL, THRESHOLD 0.010 G"},
       "04:17:52.3"},
      {{"Start time:  1/17/94, 12:30:55.0 GMT (Q=5)    RcrdId: 24278-S1234"},
       "1/17/94, 12:30:55.0 GMT (Q=5)"},
      {{"TRIGGER TIME: 06:21:41.2 PST  RECORD LENGTH 39.98 SEC"}, "06:21:41.2 PST"},
      // A start time is preferred to a trigger time, wherever it stands.
      {{"TRIGGER 04:17:55.340 PDT   PRE-EVENT MEMORY", "Start time: 04:17:52.0 PDT"},
       "04:17:52.0 PDT"},
      {{"TRIGGERED ON VERTICAL"}, ""},
      {{"START TIME NOT RECORDED"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(start_time_stated(c.lines), c.time) << (c.lines.empty() ? "" : c.lines[0]);
  }
}

}  // namespace
}  // namespace quintrel
