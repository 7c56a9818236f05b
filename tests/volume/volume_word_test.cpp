// The first line of a channel: the volume word, and the first line of the newer
// text format, whose first words are the same.
#include <gtest/gtest.h>

#include "support/text.h"
#include "volume/volume_layout.h"

namespace quintrel {
namespace {

TEST(VolumeWordTest, TheFormatStatementOfTheNewerTextFormat) {
  struct Case {
    const char* line;
    const char* statement;  // "" when the line holds none
  } cases[] = {
      {"Corrected acceleration    (Format v01.20 with 13 text lines) Src: 01-N150.v2",
       "(Format v01.20 with 13 text lines)"},
      {"Uncorrected acceleration  (Format v01.20 with 13 text lines)",
       "(Format v01.20 with 13 text lines)"},
      {"Response spectra (FORMAT V01.20 WITH 1 TEXT LINE)", "(FORMAT V01.20 WITH 1 TEXT LINE)"},
      {"CORRECTED ( format  v2.0  with  9  text  lines ) ",
       "( format  v2.0  with  9  text  lines )"},
      // Another parenthesised group first.
      {"Corrected (rotated) (Format v01.20 with 13 text lines)",
       "(Format v01.20 with 13 text lines)"},
      // Volume files and lines that only look alike.
      {"CORRECTED ACCELEROGRAM DATA                                    VOL 2  STA 5036", ""},
      {"    11 POINTS OF ACCEL DATA EQUALLY SPACED AT 0.020 SEC, IN CM/SEC2.  (5E15.7)", ""},
      {"Corrected acceleration (Format v01.20 with 13 text lines", ""},
      {"Corrected acceleration (Format v1 with 13 text lines)", ""},
      {"Corrected acceleration (Format v01.20 with text lines)", ""},
      {"Corrected acceleration (Format 01.20 with 13 text lines)", ""},
      {"Corrected acceleration (Format v01.20, 13 text lines)", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cosmos_format_statement(c.line), c.statement) << c.line;
  }
}

TEST(VolumeWordTest, AFirstLineOfTheNewerFormatNamesNoVolume) {
  struct Case {
    const char* line;
    int vol;
  } cases[] = {
      {"UNCORRECTED ACCELEROGRAM DATA", 1},
      {"CORRECTED ACCELEROGRAM DATA", 2},
      {"RESPONSE AND FOURIER AMPLITUDE SPECTRA", 3},
      {"STATION NOTES", 0},
      {"Uncorrected acceleration  (Format v01.20 with 13 text lines)", 0},
      {"Corrected acceleration    (Format v01.20 with 13 text lines) Src: 01-N150.v2", 0},
      {"Response spectra          (Format v01.20 with 13 text lines)", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(volume_word(lowered(c.line)), c.vol) << c.line;
  }
}

}  // namespace
}  // namespace quintrel
