/*
 * Checks how a unit of measure is picked out of free header text, and how the notes for a plot
 * gather units and file names. Both collections keep the first entry, so a later unit for the same
 * kind or a repeated file name changes nothing.
 */
#include "support/plot_notes.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(PlotNotesTest, TheUnitIsTheWordAfterTheFirstInAfterTheKindsWord) {
  const char* units = "UNITS:  SD IN CM,  SV AND PSV IN CM/SEC,  SA IN G.";
  // An empty `word` searches from the start of the text. With "SV", the first "IN" after it
  // follows "AND PSV", giving "CM/SEC". "Sa" finds "SA", so case is ignored, and the closing comma
  // or full stop is dropped.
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

TEST(PlotNotesTest, TheFirstUnitNotedForAKindStays) {
  PlotNotes notes;
  // A text without a unit must leave no entry, or it would block the real unit noted next.
  notes.note_unit("A", "NO UNIT HERE");
  EXPECT_EQ(notes.units.count("A"), 0u);
  notes.note_unit("A", "DATA, IN CM/SEC2.");
  notes.note_unit("A", "DATA, IN G.");
  EXPECT_EQ(notes.units.at("A"), "CM/SEC2");
}

TEST(PlotNotesTest, AFileWrittenTwiceIsListedOnce) {
  PlotNotes notes;
  for (const char* n : {"quintrel.log", "Chn001v2.Hdr", "quintrel.log", "q.acc"}) {
    notes.note_written(n);
  }
  EXPECT_EQ(notes.written, (std::vector<std::string>{"quintrel.log", "Chn001v2.Hdr", "q.acc"}));
}

}  // namespace
}  // namespace quintrel
