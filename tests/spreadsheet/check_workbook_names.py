#!/usr/bin/env python3
"""Checks the workbook of a film record whose two channels share station number 1.

same_station.v1 is the film example with its second channel (3) numbered 1 as well, so
both channels' pairs go to same_station.001, one after the other. The run with the
"xlsx" word must end as the run without it does (status 0, nothing on standard
error), and the workbook, read with openpyxl after a strict XML parse of every part,
must hold the sheets "pairs 001" (the first channel's pairs, added while the file
held them) and "pairs 001_2" (the second's), then "channels" and "headers", the one
header file listed once. The values below are read off the fixture by hand.

  check_workbook_names.py QUINTREL SAME_STATION_V1

Exit status: 0 when all holds, 1 otherwise, 77 (a skip for CTest) when openpyxl is
missing, unless the environment variable CI is set.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from check_workbooks import import_openpyxl
from sheet_tables import CheckError, check_well_formed

SKIP = 77
TIMEOUT = 120

SHEETS = ["pairs 001", "pairs 001_2", "channels", "headers"]
# (sheet, cell) -> value: the second pair of each channel, (13, 4) and (13, 17) in counts.
CELLS = {
    ("pairs 001", "A3"): 0.013,
    ("pairs 001", "B3"): 0.004,
    ("pairs 001_2", "A3"): 0.013,
    ("pairs 001_2", "B3"): 0.017,
    ("channels", "A2"): 1,
    ("channels", "A3"): 1,
}


def main(argv):
    if len(argv) != 3:
        print("usage: check_workbook_names.py QUINTREL SAME_STATION_V1")
        return 1
    quintrel, fixture = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    openpyxl = import_openpyxl()
    if openpyxl is None:
        if os.environ.get("CI"):
            print("FAIL: python3-openpyxl is not installed; CI must install it")
            return 1
        print("SKIP: python3-openpyxl is not installed")
        return SKIP
    problems = []
    try:
        with tempfile.TemporaryDirectory(prefix="quintrel-names-") as work:
            shutil.copy(fixture, work)
            name = os.path.basename(fixture)
            r = subprocess.run([quintrel, name, "xlsx"], cwd=work, capture_output=True,
                               stdin=subprocess.DEVNULL, timeout=TIMEOUT)
            if r.returncode != 0 or r.stderr:
                raise CheckError(f"quintrel {name} xlsx: status {r.returncode}, standard error "
                                 f"{r.stderr!r}\n{r.stdout.decode('latin-1')}")
            workbook = os.path.join(work, name.split(".")[0] + ".xlsx")
            check_well_formed(workbook)
            book = openpyxl.load_workbook(workbook)
            if book.sheetnames != SHEETS:
                problems.append(f"sheets {book.sheetnames} instead of {SHEETS}")
            for (sheet, cell), want in CELLS.items():
                if sheet in book.sheetnames:
                    got = book[sheet][cell].value
                    if got != want:
                        problems.append(f"{sheet}!{cell}: {got!r} instead of {want!r}")
            if "headers" in book.sheetnames:
                files = {row[0] for row in book["headers"].iter_rows(min_row=2, values_only=True)}
                if files != {"Chn001v1.Hdr"}:
                    problems.append(f"headers lists {sorted(files)}, not Chn001v1.Hdr alone")
                lines = book["headers"].max_row - 1
                with open(os.path.join(work, "Chn001v1.Hdr"), "rb") as f:
                    want = f.read().count(b"\n")
                if lines != want:
                    problems.append(f"headers holds {lines} lines, the header file {want}")
    except (CheckError, subprocess.TimeoutExpired) as e:
        print(f"FAIL: {e}")
        return 1
    for p in problems:
        print(f"FAIL: {p}")
    if problems:
        return 1
    print(f"PASS: {len(SHEETS)} sheets named apart, {len(CELLS)} cells as written")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
