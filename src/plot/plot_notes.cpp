/*
 * Notes file names by linear search, so a repeat keeps its first place.
 */
#include "plot/plot_notes.h"

namespace quintrel {

void PlotNotes::note_written(const std::string& name) {
  for (const std::string& w : written) {
    if (w == name) return;
  }
  written.push_back(name);
}

}  // namespace quintrel
