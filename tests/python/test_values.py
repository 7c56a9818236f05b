"""The arrays of read() hold what the program writes for the same file: every column,
pair and spectra file of each end-to-end fixture that converts, field by field."""

import math

import numpy as np
import pytest

import quintrel
from fixtures import cases, column_kind, number, same, time_field

CONVERTING = [c for c in cases() if c.status == 0 and c.input is not None
              and any(column_kind(p) for p in c.outputs())]


def rows_of(path):
    lines = path.read_text().splitlines()
    return lines[0], lines[1:]


def check_columns(record, kind, path):
    heading, rows = rows_of(path)
    channels = [ch for ch in record.channels if getattr(ch, kind) is not None]
    assert len(heading.split()) == len(channels) + 1
    last = channels[-1]
    times = last.time_of(kind)
    for j, row in enumerate(rows):
        t = time_field(row)
        # Column 1 is the step of the last channel times the row, as the arrays compute it.
        assert f"{times[j]:.3f}" == t.strip(), (path.name, j)
        rest = row[len(t) + 1:]
        width = len(rest) // len(channels)
        assert width * len(channels) == len(rest), (path.name, j)
        for i, ch in enumerate(channels):
            want = number(rest[i * width:(i + 1) * width])
            assert same(float(getattr(ch, kind)[j]), want), (path.name, j, ch.station_channel)
    # The arrays keep every value; the file stops at the shortest channel.
    assert len(rows) == min(ch.counts[kind] for ch in channels)
    for ch in channels:
        assert len(getattr(ch, kind)) == ch.counts[kind]


def check_pairs(record, path):
    chn = int(path.name.rpartition(".")[2])
    [ch] = [c for c in record.channels if c.station_channel == chn]
    heading, rows = rows_of(path)
    assert len(rows) == len(ch.acc) == len(ch.time) == ch.counts["acc"]
    for j, row in enumerate(rows):
        assert same(float(ch.time[j]), number(row[:11])), (path.name, j)
        assert same(float(ch.acc[j]), number(row[11:22])), (path.name, j)


def check_spectra(record, kind, path):
    heading, rows = rows_of(path)
    channels = [ch for ch in record.channels if getattr(ch, kind) is not None]
    ndamp = len(channels[0].dampings)
    assert len(rows) == len(record.periods)
    for k, row in enumerate(rows):
        assert f"{record.periods[k]:7.3f}" == row[:7], (path.name, k)
        at = 7
        for d in range(ndamp):
            for ch in channels:
                field = row[at + 1:at + 11]
                at += 11
                assert same(float(getattr(ch, kind)[d, k]), number(field)), (path.name, k, d)


@pytest.mark.parametrize("case", CONVERTING, ids=str)
def test_arrays_equal_the_files_the_program_writes(case):
    record = quintrel.read(case.input)
    checked = 0
    for path in case.outputs():
        kind = column_kind(path)
        if kind == "pairs":
            check_pairs(record, path)
        elif kind in ("acc", "vel", "dis"):
            check_columns(record, kind, path)
        elif kind:
            check_spectra(record, kind, path)
        else:
            continue
        checked += 1
    assert checked > 0


def test_every_kind_of_record_is_among_the_fixtures():
    volumes = {(quintrel.read(c.input).volume, quintrel.read(c.input).film) for c in CONVERTING}
    assert {(1, False), (1, True), (2, False), (2, True), (3, False)} <= volumes


def test_headers_as_read():
    record = quintrel.read(next(c for c in CONVERTING if c.name == "v2_multichannel").input)
    ch = record.channels[0]
    assert ch.int_header.dtype == np.int32 and ch.int_header.shape == (100,)
    assert ch.real_header.dtype == np.float32 and ch.real_header.shape == (100,)
    assert ch.int_header[2] == ch.station_channel  # Ihdr(3)
    assert len(ch.text_header) == 25 and all(len(t) == 80 for t in ch.text_header)
    assert ch.text_header[0].lower().startswith("corrected")
    assert ch.time_steps["acc"] == pytest.approx(float(ch.real_header[60]))  # Rhdr(61)
    assert ch.acc.dtype == np.float64


def test_bytes_read_as_the_file():
    case = next(c for c in CONVERTING if c.name == "v2_multichannel")
    a = quintrel.read(case.input)
    b = quintrel.read(case.input.read_bytes())
    assert b.file == "<bytes>"
    for x, y in zip(a.channels, b.channels):
        for kind in ("acc", "vel", "dis", "time"):
            np.testing.assert_array_equal(getattr(x, kind), getattr(y, kind))


def test_blank_and_asterisk_fields_are_nan(tmp_path):
    case = next(c for c in CONVERTING if c.name == "v1_digital")
    lines = case.input.read_text().splitlines(keepends=True)
    record = quintrel.read(case.input)
    first = record.channels[0]
    # The first data line of the first channel: fields 2 and 3 blank and asterisks.
    at = 13 + 7 + 7 + 1
    line = lines[at]
    width = len(line.rstrip("\r\n")) // 8
    line = line[:width] + " " * width + "*" * width + line[3 * width:]
    lines[at] = line
    changed = quintrel.read("".join(lines).encode())
    values = changed.channels[0].acc
    assert math.isnan(values[1]) and math.isnan(values[2])
    np.testing.assert_array_equal(values[3:], first.acc[3:])
    assert values[0] == first.acc[0]
