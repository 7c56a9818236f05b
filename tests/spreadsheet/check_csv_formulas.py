#!/usr/bin/env python3
"""Opens the CSV twins of a record whose data fields look like formulas in Calc.

formulas.v2 holds one V2 channel with these fields in place of values: "=1+2*3",
"@SUM(A1)" and "-1-x" among the accelerations, "+1+2*3" among the velocities, a tab
and "=2+2" among the displacements, where "-5.2E1" stands for an ordinary number.
The record is converted with the "csv" word; Calc, run headless with its plain
comma-separated import (which evaluates formulas), saves each twin as XLSX. Every
such field must be a text cell showing its field after an apostrophe, no cell may
hold a formula, and the numbers around them must still be numbers.

  check_csv_formulas.py QUINTREL FORMULAS_V2

Exit status: 0 when every cell is as expected, 1 otherwise, 77 (a skip for CTest)
when LibreOffice is not installed, unless the environment variable CI is set.
"""
import os
import shutil
import sys
import tempfile
import zipfile

import sheet_tables
from sheet_tables import CheckError, find_soffice, run

SKIP = 77
TIMEOUT = 300

# (twin, row, column) -> the cell Calc must show; rows and columns from 0, row 0 the
# headings. Read off the fixture by hand.
EXPECTED = {
    ("formulas.acc.csv", 2, 1): ("s", "'=1+2*3"),
    ("formulas.acc.csv", 4, 1): ("s", "'@SUM(A1)"),
    ("formulas.acc.csv", 6, 1): ("s", "'-1-x"),
    ("formulas.acc.csv", 1, 1): ("n", "-79.65367979307"),
    ("formulas.acc.csv", 3, 1): ("n", "-79.13520838674"),
    ("formulas.vel.csv", 2, 1): ("s", "'+1+2*3"),
    ("formulas.vel.csv", 3, 1): ("n", "16.02169"),
    ("formulas.dis.csv", 3, 1): ("s", "'\t=2+2"),
    ("formulas.dis.csv", 7, 1): ("n", "-52"),
}


def formulas_in(xlsx):
    """The sheet parts of a workbook that hold a formula element."""
    with zipfile.ZipFile(xlsx) as z:
        return [n for n in z.namelist()
                if n.startswith("xl/worksheets/") and b"<f" in z.read(n)]


def same(got, want):
    if got is None or got[0] != want[0]:
        return False
    if want[0] == "n":
        return float(got[1]) == float(want[1])
    return got[1] == want[1]


def main(argv):
    if len(argv) != 3:
        print("usage: check_csv_formulas.py QUINTREL FORMULAS_V2")
        return 1
    quintrel, fixture = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    soffice = find_soffice()
    if not soffice:
        if os.environ.get("CI"):
            print("FAIL: LibreOffice is not installed; CI must install libreoffice-calc-nogui")
            return 1
        print("SKIP: LibreOffice is not installed (no soffice on PATH)")
        return SKIP
    problems = []
    try:
        with tempfile.TemporaryDirectory(prefix="quintrel-formulas-") as work:
            shutil.copy(fixture, work)
            status, out = run([quintrel, os.path.basename(fixture), "csv"], work, TIMEOUT)
            if status != 0:
                raise CheckError(f"quintrel {os.path.basename(fixture)} csv: status {status}\n{out}")
            twins = sorted({t for t, _, _ in EXPECTED})
            out_dir = os.path.join(work, "xlsx")
            env = dict(os.environ, HOME=work)
            cmd = [soffice, f"-env:UserInstallation=file://{work}/profile", "--headless",
                   "--norestore", "--infilter=CSV:44,34,76,1,,1033", "--convert-to", "xlsx",
                   "--outdir", out_dir] + twins
            status, out = run(cmd, work, TIMEOUT, env)
            for twin in twins:
                xlsx = os.path.join(out_dir, os.path.splitext(twin)[0] + ".xlsx")
                if not os.path.exists(xlsx):
                    raise CheckError(f"Calc did not convert {twin} (status {status}):\n{out}")
                for part in formulas_in(xlsx):
                    problems.append(f"{twin}: Calc made a formula in {part}")
                cells = sheet_tables.read_xlsx(xlsx)[0][1]
                for (t, r, c), want in EXPECTED.items():
                    if t == twin and not same(cells.get((r, c)), want):
                        problems.append(f"{twin} row {r + 1}, column {c + 1}: "
                                        f"{cells.get((r, c))} instead of {want}")
    except CheckError as e:
        print(f"FAIL: {e}")
        return 1
    for p in problems:
        print(f"FAIL: {p}")
    if problems:
        return 1
    print(f"PASS: {len(EXPECTED)} cells of {len(twins)} CSV twins as Calc reads them, no formula")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
