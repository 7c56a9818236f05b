"""The record as a whole: frames, threads, the names a script uses."""

import sys
import threading

import numpy as np
import pytest

import quintrel
from fixtures import EXAMPLES


def test_to_pandas_gives_a_frame_per_kind():
    pd = pytest.importorskip("pandas")
    record = quintrel.read(EXAMPLES / "quake_v1.v1")
    frames = record.to_pandas()
    assert list(frames) == ["acc"]
    acc = frames["acc"]
    assert list(acc.columns) == [ch.station_channel for ch in record.channels]
    # Every value of every channel; the shorter channels end in NaN.
    longest = max(len(ch.acc) for ch in record.channels)
    assert len(acc) == longest
    for ch in record.channels:
        column = acc[ch.station_channel].to_numpy()
        np.testing.assert_array_equal(column[: len(ch.acc)], ch.acc)
        assert np.isnan(column[len(ch.acc):]).all()
    np.testing.assert_array_equal(acc.index.to_numpy(), record.channels[0].time)
    assert isinstance(acc, pd.DataFrame)


def test_to_pandas_of_spectra_has_a_column_per_channel_and_damping():
    pytest.importorskip("pandas")
    record = quintrel.read(EXAMPLES / "quake_v3.v3")
    frames = record.to_pandas()
    assert set(frames) <= {"sa", "sv", "sd", "psv"} and frames
    for name, frame in frames.items():
        ch = record.channels[0]
        assert frame.shape == (len(record.periods), len(record.channels) * len(ch.dampings))
        values = getattr(ch, name)
        np.testing.assert_array_equal(frame[(ch.station_channel, float(ch.dampings[0]))],
                                      values[0])


def test_to_pandas_without_pandas_says_so(monkeypatch):
    monkeypatch.setitem(sys.modules, "pandas", None)
    record = quintrel.read(EXAMPLES / "quake_v2.v2")
    with pytest.raises(ImportError, match="pandas"):
        record.to_pandas()


def test_threads_read_files_at_once():
    files = [EXAMPLES / "quake_v2.v2", EXAMPLES / "quake_v1.v1", EXAMPLES / "quake_v3.v3",
             EXAMPLES / "film_v1.v1"] * 4
    alone = {f: quintrel.read(f) for f in set(files)}
    results = [None] * len(files)

    def read(i):
        results[i] = quintrel.read(files[i])

    threads = [threading.Thread(target=read, args=(i,)) for i in range(len(files))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for f, r in zip(files, results):
        for a, b in zip(alone[f].channels, r.channels):
            for kind in ("acc", "vel", "dis", "time", "sa", "sv", "sd", "psv"):
                x, y = getattr(a, kind), getattr(b, kind)
                assert (x is None) == (y is None)
                if x is not None:
                    np.testing.assert_array_equal(x, y)


def test_record_lines_and_channels():
    record = quintrel.read(EXAMPLES / "quake_v2.v2")
    assert record.volume == 2 and not record.film
    assert record.event.startswith("LAKE ORMOND EARTHQUAKE")
    assert record.station
    assert [ch.station_channel for ch in record.channels] == [12, 13, 14]
    for ch in record.channels:
        assert ch.counts == {"acc": 1000, "vel": 1000, "dis": 1000}
        assert len(ch.time_of("vel")) == 1000
        assert ch.description.startswith("CHAN")


def test_public_names_have_docstrings():
    for name in ("read", "convert", "Record", "Channel", "VolumeError", "Report"):
        assert getattr(quintrel, name).__doc__, name
    assert "Ihdr(1)" in quintrel.Channel.__doc__
    assert "path_or_bytes" in quintrel.read.__doc__


@pytest.mark.parametrize("example", ["quake_v1.v1", "film_v1.v1", "quake_v2.v2", "quake_v3.v3"])
def test_peaks_are_the_first_of_the_largest_values_with_their_times(example):
    record = quintrel.read(EXAMPLES / example)
    for ch in record.channels:
        kinds = ("sa", "sv", "sd", "psv") if record.volume == 3 else ("acc", "vel", "dis")
        for kind in kinds:
            values = getattr(ch, kind)
            if values is None:
                assert kind not in ch.peaks and kind not in ch.units
                continue
            flat = values.ravel()
            i = int(np.nanargmax(np.abs(flat)))
            times = (np.tile(ch.periods, len(ch.dampings)) if record.volume == 3
                     else ch.time_of(kind))
            assert ch.peaks[kind] == (flat[i], times[i])
            assert float(ch.peak_texts[kind]) == flat[i]
        assert set(ch.peaks) == set(ch.peak_texts) == set(ch.units)


# The kinds of the workbook's channels sheet by the names of the arrays.
ARRAY_OF_KIND = {"ac1": "acc", "pairs": "acc", "acc": "acc", "vel": "vel", "dis": "dis",
                 "Sa": "sa", "Sv": "sv", "Sd": "sd", "PSV": "psv"}


@pytest.mark.parametrize("example", ["quake_v1.v1", "film_v1.v1", "quake_v2.v2", "quake_v3.v3"])
def test_peaks_are_those_of_the_conversions_channel_table(example, tmp_path):
    # The workbook's channels sheet shows the table a conversion keeps: the peak from
    # its field's digits, its time with 3 decimals.
    openpyxl = pytest.importorskip("openpyxl")
    record = quintrel.read(EXAMPLES / example)
    try:
        quintrel.convert(EXAMPLES / example, tmp_path, xlsx=True)
    except quintrel.VolumeError as e:
        if "libxlsxwriter" in str(e):
            pytest.skip("built without libxlsxwriter")
        raise
    sheet = openpyxl.load_workbook(next(tmp_path.glob("*.xlsx")), read_only=True)["channels"]
    rows = list(sheet.iter_rows(values_only=True))
    heading, rows = rows[0], rows[1:]
    assert [r[0] for r in rows] == [ch.station_channel for ch in record.channels]
    compared = 0
    for row, ch in zip(rows, record.channels):
        cells = dict(zip(heading, row))
        for kind, name in ARRAY_OF_KIND.items():
            if cells.get(kind + " peak") is None:
                continue
            value, time = ch.peaks[name]
            assert value == cells[kind + " peak"] == float(ch.peak_texts[name])
            t = cells.get(kind + " peak time", cells.get(kind + " peak period"))
            assert f"{time:.3f}" == f"{t:.3f}"
            compared += 1
    assert compared >= len(record.channels)
