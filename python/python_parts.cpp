// The parts of the module written in Python: the error and report classes,
// and the frames of Record.to_pandas(), which imports pandas only when asked.
#include <pybind11/eval.h>

#include "module_objects.h"

namespace quintrel {

// Adds to the module the names that are simpler to write in Python. Two pieces of source run once
// in the module's own dictionary while it is being set up: the first makes the classes that
// convert() raises and returns, the second the function behind Record.to_pandas(). The C++ side
// later finds Report and _frames by name as module attributes, so renaming one here means changing
// its lookup too.
void define_python_parts(py::module_& m) {
  // Since the module's dictionary serves as globals, each class becomes an attribute of the module
  // and takes its name as __module__. Report reads its dict by key, so every key used here must be
  // set by report_dict(); a missing one raises KeyError.
  py::exec(R"py(
class VolumeError(ValueError):
    """A volume file that cannot be read or converted.

    str(error) is the program's message followed by where it was met
    ("Err: Bad header: line 14 of typo.v1: bad value ..."). Attributes:
    message (the program's message), where (the file and line, may be empty),
    file (the input), report (the Report of a failed convert(), else None).
    """

    def __init__(self, text, message="", where="", file="", report=None):
        super().__init__(text)
        self.message = message or text
        self.where = where
        self.file = file
        self.report = report


class Report:
    """What one conversion did, as the program and quintrel-batch report it.

    status: the program's exit status (0 for a complete conversion);
    volume: 1, 2 or 3 (0 when no channel was read); channels: header files written;
    rows: rows per column file ("1000", or "151/120" when they differ);
    files: the files written, in the order they were opened;
    messages: the lines the program showed.
    """

    def __init__(self, fields):
        self.status = fields["status"]
        self.volume = fields["volume"]
        self.channels = fields["channels"]
        self.rows = fields["rows"]
        self.files = list(fields["files"])
        self.messages = list(fields["messages"])

    @property
    def ok(self):
        """True for a complete conversion."""
        return self.status == 0

    def __repr__(self):
        return (f"Report(status={self.status}, volume={self.volume}, "
                f"channels={self.channels}, rows={self.rows!r}, files={len(self.files)})")
)py",
           m.attr("__dict__"));

  // For V3 each column is one row of a channel's damping x period array, keyed by channel and
  // damping: 2 channels with 5 dampings give 10 columns. All share record.periods as index, so
  // each row must have that length. For V1 and V2 each channel brings its own times, and concat
  // joins them on the union, leaving NaN where a channel has no value at a time. A kind that no
  // channel holds gets no entry.
  py::exec(R"py(
def _frames(record):
    try:
        import pandas as pd
    except ImportError as e:
        raise ImportError("Record.to_pandas needs pandas (Debian: python3-pandas)") from e
    frames = {}
    if record.volume == 3:
        for kind in ("sa", "sv", "sd", "psv"):
            columns = {}
            for ch in record.channels:
                values = getattr(ch, kind)
                if values is None:
                    continue
                for d, damping in enumerate(ch.dampings):
                    columns[(ch.station_channel, float(damping))] = values[d]
            if columns:
                frame = pd.DataFrame(columns, index=pd.Index(record.periods, name="period"))
                frame.columns.names = ["channel", "damping"]
                frames[kind] = frame
        return frames
    for kind in ("acc", "vel", "dis"):
        series = []
        for ch in record.channels:
            values = getattr(ch, kind)
            if values is None:
                continue
            series.append(pd.Series(values, index=pd.Index(ch.time_of(kind), name="time"),
                                    name=ch.station_channel))
        if series:
            frames[kind] = pd.concat(series, axis=1)
    return frames
)py",
           m.attr("__dict__"));
}

}  // namespace quintrel
