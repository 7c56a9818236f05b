"""convert() in the interpreter's process writes what the command line writes."""

import filecmp
import os
import shutil
import signal
import subprocess

import pytest

import quintrel
from fixtures import BINARY, EXAMPLES, cases

needs_program = pytest.mark.skipif(not BINARY, reason="QUINTREL_BINARY names no program")

OPTIONS = {"csv": "csv", "overwrite": "overwrite"}
CONVERTING = [c for c in cases() if c.status == 0 and c.input is not None
              and all(w.lower() in OPTIONS or w.lower() == c.input.name.lower()
                      for w in c.words)]


def run_program(input_path, folder, words):
    shutil.copy(input_path, folder / input_path.name)
    done = subprocess.run([BINARY, input_path.name, *words], cwd=folder, stdin=subprocess.DEVNULL,
                          capture_output=True)
    os.remove(folder / input_path.name)
    return done


def names_in(folder):
    """The files a run leaves, but for the lock every run keeps in its folder."""
    return sorted(p.name for p in folder.iterdir() if p.name != ".quintrel.lock")


def same_folders(a, b):
    names_a = names_in(a)
    names_b = names_in(b)
    assert names_a == names_b
    _, mismatch, errors = filecmp.cmpfiles(a, b, names_a, shallow=False)
    assert not mismatch and not errors, mismatch


@needs_program
@pytest.mark.parametrize("case", CONVERTING, ids=str)
def test_convert_writes_what_the_program_writes(case, tmp_path):
    words = [OPTIONS[w.lower()] for w in case.words if w.lower() in OPTIONS]
    by_program, by_module = tmp_path / "program", tmp_path / "module"
    by_program.mkdir()
    by_module.mkdir()
    assert run_program(case.input, by_program, words).returncode == 0
    report = quintrel.convert(case.input, by_module, csv="csv" in words,
                              overwrite="overwrite" in words)
    same_folders(by_program, by_module)
    assert report.status == 0 and report.ok
    assert report.volume == quintrel.read(case.input).volume
    assert report.channels == len(quintrel.read(case.input).channels)
    assert "quintrel.log" in report.files
    assert sorted(report.files) == names_in(by_module)


@needs_program
@pytest.mark.parametrize("example", ["quake_v1.v1", "film_v1.v1", "quake_v2.v2", "quake_v3.v3"])
def test_convert_with_every_output(example, tmp_path):
    by_program, by_module = tmp_path / "program", tmp_path / "module"
    by_program.mkdir()
    by_module.mkdir()
    words = ["csv", "xlsx", "plot"]
    assert run_program(EXAMPLES / example, by_program, words).returncode == 0
    report = quintrel.convert(EXAMPLES / example, by_module, csv=True, xlsx=True, plot=True)
    names = names_in(by_program)
    assert names == names_in(by_module)
    # The workbook's archive carries the time it was made; every other file is the same.
    others = [n for n in names if not n.endswith(".xlsx")]
    _, mismatch, errors = filecmp.cmpfiles(by_program, by_module, others, shallow=False)
    assert not mismatch and not errors, mismatch
    assert sorted(report.files) == names


def test_convert_leaves_the_process_alone(tmp_path, capfd):
    before = (os.getcwd(), signal.getsignal(signal.SIGINT), signal.getsignal(signal.SIGTERM))
    report = quintrel.convert(EXAMPLES / "quake_v2.v2", tmp_path)
    after = (os.getcwd(), signal.getsignal(signal.SIGINT), signal.getsignal(signal.SIGTERM))
    assert before == after
    shown = capfd.readouterr()
    assert shown.out == "" and shown.err == ""
    assert report.rows == "1000"
    assert any("quake_v2" in m.lower() for m in report.messages)
    assert (tmp_path / "quake_v2.acc").is_file()


def test_existing_log_needs_overwrite(tmp_path):
    quintrel.convert(EXAMPLES / "quake_v2.v2", tmp_path)
    log = (tmp_path / "quintrel.log").read_bytes()
    with pytest.raises(FileExistsError):
        quintrel.convert(EXAMPLES / "quake_v2.v2", tmp_path)
    assert (tmp_path / "quintrel.log").read_bytes() == log
    assert quintrel.convert(EXAMPLES / "quake_v2.v2", tmp_path, overwrite=True).ok


def test_failed_conversion_raises_with_its_report(tmp_path):
    case = next(c for c in cases() if c.name == "v2_data_block_ends_early")
    with pytest.raises(quintrel.VolumeError) as info:
        quintrel.convert(case.input, tmp_path)
    error = info.value
    assert error.report is not None and error.report.status == 1
    assert error.message == "Rd err, line=   3"
    assert "line 51" in error.where
    assert "quintrel.log" in error.report.files


def test_missing_input_or_folder(tmp_path):
    with pytest.raises(FileNotFoundError):
        quintrel.convert(tmp_path / "nothere.v2", tmp_path)
    with pytest.raises(FileNotFoundError):
        quintrel.convert(EXAMPLES / "quake_v2.v2", tmp_path / "nofolder")
