/*
 * Notes four names, one of them twice, and expects three, in the order in which each first came.
 */
#include "plot/plot_notes.h"

#include <gtest/gtest.h>

namespace quintrel {
namespace {

TEST(PlotNotesTest, AFileWrittenTwiceIsListedOnce) {
  PlotNotes notes;
  for (const char* n : {"quintrel.log", "Chn001v2.Hdr", "quintrel.log", "q.acc"}) {
    notes.note_written(n);
  }
  EXPECT_EQ(notes.written, (std::vector<std::string>{"quintrel.log", "Chn001v2.Hdr", "q.acc"}));
}

}  // namespace
}  // namespace quintrel
