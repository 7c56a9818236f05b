"""Units, components, station and start time: what the record's text states, read by hand."""

import re

import pytest

import quintrel
from fixtures import DATA, EXAMPLES

EXPONENTS = DATA / "workbook" / "exponents.v2"

# Read by hand from the fixtures' text (the same cells the workbook's channels sheet shows):
# the channel line's component, each kind's unit from its announcing line or, without
# one, the text header, and the unit as the file writes it.
STATED = [
    (EXPONENTS, 10, "N00E",
     {"acc": ("cm/s2", "CM/SEC2"), "vel": ("cm/s", "CM/SEC"), "dis": ("cm", "CM")}),
    (EXAMPLES / "film_v1.v1", 1, "N00E", {"acc": ("g", "G")}),
    (EXAMPLES / "film_v1.v1", 3, "UP", {"acc": ("g", "G")}),
    (EXAMPLES / "quake_v3.v3", 1, "360 DEG",
     {"sa": ("g", "G"), "sv": ("cm/s", "CM/SEC"), "sd": ("cm", "CM"), "psv": ("cm/s", "CM/SEC")}),
]


def channel(record, number):
    return next(ch for ch in record.channels if ch.station_channel == number)


@pytest.mark.parametrize("path,number,component,units", STATED,
                         ids=[f"{p.name}-{n}" for p, n, _, _ in STATED])
def test_units_and_component_are_those_the_record_states(path, number, component, units):
    ch = channel(quintrel.read(path), number)
    assert ch.component == component
    assert ch.units == {kind: unit for kind, (unit, _) in units.items()}
    assert ch.units_as_written == {kind: text for kind, (_, text) in units.items()}


def test_record_gives_station_and_start_time_of_its_header():
    record = quintrel.read(EXPONENTS)
    assert record.station.startswith("CEDAR RIDGE FIRE STATION, GROUND LEVEL")
    assert record.start_time == "14:42:20.5"  # "RECORD START 14:42:20.5" on line 5
    assert quintrel.read(EXAMPLES / "film_v1.v1").start_time == "04:17:55.340 PDT"


def test_peaks_keep_their_sign_and_time():
    # Channel 10 of exponents.v2 reaches -199.899 at its 14th value, 0.010 s apart.
    ch = channel(quintrel.read(EXPONENTS), 10)
    value, time = ch.peaks["acc"]
    assert value == -199.899
    assert time == pytest.approx(0.13)


def unstated(text):
    """The fixture with every unit and component statement blanked, columns kept."""
    lines = []
    for line in text.splitlines(keepends=True):
        body = line.rstrip("\r\n")
        if body.startswith("ACCELERATION IN") or "THRESHOLD" in body:
            body = " " * len(body)
        body = re.sub(r", IN [A-Z0-9/]+\.", lambda m: " " * len(m.group()), body)
        if body.startswith("CHANNEL"):
            head, _, rest = body.partition(":")
            body = head + ":" + re.sub(r"^ *\S+", lambda m: " " * len(m.group()), rest)
        lines.append(body + line[len(line.rstrip("\r\n")):])
    return "".join(lines).encode("ascii")


def test_a_record_stating_no_unit_says_so():
    record = quintrel.read(unstated(EXPONENTS.read_text(encoding="ascii")))
    assert len(record.channels) == 3
    for ch in record.channels:
        assert ch.units == dict.fromkeys(("acc", "vel", "dis"), "unit not stated")
        assert ch.units_as_written == dict.fromkeys(("acc", "vel", "dis"), "")
        assert ch.component == "component not stated"
    # The values are read as before: only the words went.
    assert channel(record, 10).peaks["acc"][0] == -199.899


def test_the_first_of_equal_largest_magnitudes_is_the_peak():
    # quake_v2.v2's first acceleration block: 1000 values, 8 to a 10-character field line
    # from line 47. Lines reach the reader many at a time; ties of either sign must keep
    # the first largest, wherever the lines were cut.
    text = (EXAMPLES / "quake_v2.v2").read_text(encoding="ascii")
    lines = text.splitlines(keepends=True)

    def with_values(values):
        changed = list(lines)
        for index, field in values.items():
            row, col = 46 + index // 8, index % 8 * 10
            changed[row] = changed[row][:col] + field + changed[row][col + 10:]
        return quintrel.read("".join(changed).encode("ascii")).channels[0].peaks["acc"]

    cases = [
        ({100: "  -999.500", 101: "   999.500", 700: "   999.500"}, -999.5, 100),
        ({900: "   999.500", 600: "  -999.500"}, -999.5, 600),
        ({999: "   999.500", 998: "   999.500"}, 999.5, 998),
        ({0: "  -999.500", 513: "   999.500"}, -999.5, 0),
    ]
    for values, peak, index in cases:
        assert with_values(values) == (peak, pytest.approx(index * 0.01)), values
