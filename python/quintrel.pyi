"""Strong-motion records in the fixed-column volume format (V1, V2, V3) as numpy arrays."""

import os
from typing import Any, Dict, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

class VolumeError(ValueError):
    """A volume file that cannot be read or converted; str() is message and where."""

    message: str
    where: str
    file: str
    report: Optional["Report"]
    def __init__(self, text: str, message: str = ..., where: str = ..., file: str = ...,
                 report: Optional["Report"] = ...) -> None: ...

class Report:
    """What one conversion did, as the program and quintrel-batch report it."""

    status: int
    volume: int
    channels: int
    rows: str
    files: List[str]
    messages: List[str]
    @property
    def ok(self) -> bool: ...

class Channel:
    """One channel of a record; int_header[0] holds Ihdr(1), real_header[0] Rhdr(1).

    units: per kind ("acc", "vel", "dis"; V3 "sa", "sv", "sd", "psv") the unit in the
    vocabulary g, g/10, cm/s2, cm/s, cm, in, in/s, or "unit not stated";
    units_as_written: the same as the file writes it ("" where none); component: as
    the channel line writes it, or "component not stated"; peaks: per kind (the
    same names) the signed peak and its time (period), as the channel table takes
    them; peak_texts: the same peaks as their fields write them ("-263.818").
    """

    station_channel: int
    film: bool
    volume: int
    description: str
    component: str
    units: Dict[str, str]
    units_as_written: Dict[str, str]
    peaks: Dict[str, Tuple[float, float]]
    peak_texts: Dict[str, str]
    time_steps: Dict[str, float]
    counts: Dict[str, int]
    text_header: List[str]
    int_header: npt.NDArray[np.int32]
    real_header: npt.NDArray[np.float32]
    acc: Optional[npt.NDArray[np.float64]]
    vel: Optional[npt.NDArray[np.float64]]
    dis: Optional[npt.NDArray[np.float64]]
    time: Optional[npt.NDArray[np.float64]]
    periods: Optional[npt.NDArray[np.float64]]
    dampings: Optional[npt.NDArray[np.float64]]
    sa: Optional[npt.NDArray[np.float64]]
    sv: Optional[npt.NDArray[np.float64]]
    sd: Optional[npt.NDArray[np.float64]]
    psv: Optional[npt.NDArray[np.float64]]
    def time_of(self, kind: str) -> Optional[npt.NDArray[np.float64]]: ...

class Record:
    """A volume file read whole."""

    file: str
    volume: int
    film: bool
    event: str
    station: str
    start_time: Optional[str]
    channels: List[Channel]
    periods: Optional[npt.NDArray[np.float64]]
    dampings: Optional[npt.NDArray[np.float64]]
    def to_pandas(self) -> Dict[str, Any]:
        """Frames per kind ("acc", "vel", "dis"; "sa", "sv", "sd", "psv"); needs pandas."""

def read(path_or_bytes: Union[_Path, bytes, bytearray, memoryview]) -> Record:
    """Reads a volume file (V1, V2 or V3); raises FileNotFoundError or VolumeError."""

def convert(path: _Path, folder: _Path = ".", overwrite: bool = False, csv: bool = False,
            xlsx: bool = False, plot: bool = False) -> Report:
    """Converts as the quintrel program does, into `folder`; returns the Report."""
