"""Failures: each failing fixture's reading raises VolumeError with the program's own
message and line; damaged files never bring the interpreter down."""

import random
import re

import pytest

import quintrel
from fixtures import EXAMPLES, cases

# Failing fixtures whose program fails for what it writes or is asked before it reads the
# file; whether the file reads is its own matter.
NOT_THE_FILE = {
    "start_input_named_like_log": "the input would be replaced by the log",
    "start_input_named_like_log_upper": "the input would be replaced by the log",
    "start_log_unwritable": "the log cannot be written",
    "start_log_unwritable_asked": "the log cannot be written",
    "start_bad_ktest_digit": "a word of the command line",
}
# The program reads this file whole and then fails writing its column file, as the film
# channel has no temporary file to join: a reading has every value.
READS_WHOLE = {"v1_film_then_digital"}

FAILING = [c for c in cases() if c.status != 0 and c.input is not None]


def program_failure(stderr):
    """The program's message and the line number its where line names."""
    lines = [l for l in stderr.splitlines() if l.strip() and l.strip() != "*Terminating*"]
    for i, line in enumerate(lines):
        if line.startswith("  ") and i > 0:
            n = re.search(r"line (\d+)", line)
            return lines[i - 1].strip(), int(n.group(1)) if n else None
    return (lines[-1].strip(), None) if lines else (None, None)


@pytest.mark.parametrize("case", FAILING, ids=str)
def test_failing_fixture_raises_the_programs_message(case):
    if case.name in READS_WHOLE:
        assert quintrel.read(case.input).channels
        return
    if case.name in NOT_THE_FILE:
        try:
            quintrel.read(case.input)
        except quintrel.VolumeError:
            pass
        return
    with pytest.raises(quintrel.VolumeError) as info:
        quintrel.read(case.input)
    error = info.value
    assert isinstance(error, ValueError)
    assert error.file == str(case.input)
    message, line = program_failure(case.stderr)
    # The program names the file as its command line does.
    named = next(w for w in case.words if w.lower().endswith(case.input.name.lower()))
    assert error.message.replace(str(case.input), named.lower()) == message
    if line is not None:
        assert re.search(rf"\bline {line}\b", error.where), (error.where, line)
        assert case.input.name in error.where
        assert str(error).startswith(error.message)


def test_missing_file_raises_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError):
        quintrel.read(tmp_path / "nothere.v2")


def test_damaged_files_never_crash_the_interpreter():
    rng = random.Random(20261231)
    sources = [EXAMPLES / "quake_v2.v2", EXAMPLES / "film_v1.v1", EXAMPLES / "quake_v3.v3",
               EXAMPLES / "quake_v1.v1"]
    outcomes = {"read": 0, "refused": 0}
    for source in sources:
        data = source.read_bytes()
        for k in range(90):
            if k % 3 == 0:
                damaged = data[: rng.randrange(len(data))]
            else:
                damaged = bytearray(data)
                for _ in range(rng.randrange(1, 6)):
                    damaged[rng.randrange(len(damaged))] = rng.choice(
                        b"0123456789 .-+*E/&()\n\r\t\x00\xff abcxyz")
                damaged = bytes(damaged)
            try:
                record = quintrel.read(damaged)
                assert record.channels
                outcomes["read"] += 1
            except quintrel.VolumeError as error:
                assert error.message
                outcomes["refused"] += 1
    assert outcomes["read"] > 0 and outcomes["refused"] > 0
