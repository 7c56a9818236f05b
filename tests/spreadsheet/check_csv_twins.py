#!/usr/bin/env python3
"""Loads the CSV twins of the bundled examples in LibreOffice Calc and checks them.

Every example volume file (examples/*.v1, *.v2, *.v3), and every volume file of the
further folders given, is converted with the "csv" word in a scratch folder. Calc, run headless, then imports each CSV twin with its
plain comma-separated import and saves it as XLSX. Each sheet must hold the heading
cells as text, equal to the headings of the fixed-column file, and every data cell
as a number equal to the value of the matching fixed-column field; the fixed-column
file is cut by its own field widths here, independently of the program, and each
field read as the fixed-column reader reads it: blanks ignored, a blank for the
exponent's sign read as "+", "D" exponents and bare-sign exponents (".105E 00",
"0.1586D-02", "1.5863-03") read as the numbers they stand for.

  check_csv_twins.py QUINTREL EXAMPLES_DIR [MORE_DIR...]

Exit status: 0 when every cell matches, 1 on any mismatch or failure, 77 (a skip
for CTest) when LibreOffice is not installed, unless the environment variable CI
is set: there a missing LibreOffice is a failure.
"""
import glob
import math
import os
import re
import shutil
import sys
import tempfile

import sheet_tables
from sheet_tables import CheckError, find_soffice, run

SKIP = 77
CONVERT_TIMEOUT = 300  # seconds for Calc to convert all the twins
RUN_TIMEOUT = 120  # seconds for one conversion of an example

# The texts hold at most 13 significant digits, so two different texts differ by
# far more than this; it leaves room only for the last bit of a decimal import.
REL_TOL = 1e-14


# --- fields -----------------------------------------------------------------

# A mantissa, then an exponent: a letter (E or D, any case) with an optional sign,
# blanks allowed around them, or a bare sign.
EXPONENT = re.compile(r"([+-]?[0-9. ]*?[0-9.]) *(?:[EeDd] *([+-]?)|([+-]))([0-9 ]+)")


def field_value(text):
    """The number a fixed-column value field stands for."""
    t = text.strip(" ")
    m = EXPONENT.fullmatch(t)
    if m:
        mantissa = m.group(1).replace(" ", "")
        sign = m.group(2) or m.group(3) or "+"
        return float(f"{mantissa}e{sign}{m.group(4).replace(' ', '')}")
    return float(t.replace(" ", ""))


# --- the comparison ---------------------------------------------------------

def compare(fixed_path, xlsx):
    """Checks one sheet against its fixed-column file; returns the number of cells."""
    name = os.path.basename(fixed_path)
    headings, rows = sheet_tables.fixed_table(fixed_path)
    rows = [[f.strip(" ") for f in fields] for fields in rows]
    cells = sheet_tables.read_xlsx(xlsx)[0][1]  # the one sheet of an imported twin
    problems = []
    for col, want in enumerate(headings):
        got = cells.pop((0, col), None)
        if got != ("s", want):
            problems.append(f"heading {col + 1}: {got} instead of text {want!r}")
    for r, fields in enumerate(rows, start=1):
        for col, text in enumerate(fields):
            got = cells.pop((r, col), None)
            where = f"row {r + 1}, column {col + 1} ({text!r})"
            if got is None or got[0] != "n":
                problems.append(f"{where}: {got} is not a number")
                continue
            want = field_value(text)
            value = float(got[1])
            if not math.isclose(value, want, rel_tol=REL_TOL, abs_tol=0.0):
                problems.append(f"{where}: the sheet holds {got[1]}")
    for (r, col), got in sorted(cells.items()):
        if got[1] not in ("", None):
            problems.append(f"row {r + 1}, column {col + 1}: a cell too many: {got}")
    if problems:
        shown = "\n  ".join(problems[:20])
        more = f"\n  ... and {len(problems) - 20} more" if len(problems) > 20 else ""
        raise CheckError(f"{name}: the sheet differs from the file:\n  {shown}{more}")
    return len(headings) + sum(len(f) for f in rows)


# --- the check --------------------------------------------------------------

FIXED = re.compile(r".+\.(ac1|acc|vel|dis|Sa|Sv|Sd|PSV|\d{3})")


def volume_files(folder):
    return sorted(p for ext in ("v1", "v2", "v3")
                  for p in glob.glob(os.path.join(folder, f"*.{ext}")))


def convert_examples(quintrel, examples, more, work):
    inputs = volume_files(examples)
    kinds = {os.path.splitext(p)[1] for p in inputs}
    if kinds != {".v1", ".v2", ".v3"}:
        raise CheckError(f"{examples}: need V1, V2 and V3 examples, found {sorted(kinds)}")
    for folder in more:
        found = volume_files(folder)
        if not found:
            raise CheckError(f"{folder}: no volume file")
        inputs += found
    for src in inputs:
        shutil.copy(src, work)
    for src in inputs:
        status, out = run([quintrel, os.path.basename(src), "csv", "overwrite"], work, RUN_TIMEOUT)
        if status != 0:
            raise CheckError(f"quintrel {os.path.basename(src)} csv: status {status}\n{out}")
    fixed = sorted(n for n in os.listdir(work) if FIXED.fullmatch(n))
    missing = [n for n in fixed if not os.path.exists(os.path.join(work, n + ".csv"))]
    if missing:
        raise CheckError(f"no CSV twin of {', '.join(missing)}")
    return fixed


def load_in_calc(soffice, work, twins):
    out_dir = os.path.join(work, "xlsx")
    profile = os.path.join(work, "profile")
    env = dict(os.environ, HOME=work)
    # Comma separator, double-quote text delimiter, UTF-8, from line 1, columns
    # "standard", English (USA) number recognition.
    infilter = "CSV:44,34,76,1,,1033"
    cmd = [soffice, f"-env:UserInstallation=file://{profile}", "--headless", "--norestore",
           f"--infilter={infilter}", "--convert-to", "xlsx", "--outdir", out_dir] + twins
    status, out = run(cmd, work, CONVERT_TIMEOUT, env)
    made = {t: os.path.join(out_dir, os.path.splitext(t)[0] + ".xlsx") for t in twins}
    absent = [t for t, x in made.items() if not os.path.exists(x)]
    if status != 0 or absent:
        raise CheckError(f"Calc did not convert {', '.join(absent) or 'the twins'} "
                         f"(status {status}):\n{out}")
    return made


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip().splitlines()[0])
        print("usage: check_csv_twins.py QUINTREL EXAMPLES_DIR [MORE_DIR...]")
        return 1
    quintrel, examples = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    more = [os.path.abspath(d) for d in argv[3:]]
    soffice = find_soffice()
    if not soffice:
        if os.environ.get("CI"):
            print("FAIL: LibreOffice is not installed (no soffice on PATH); "
                  "CI must install libreoffice-calc-nogui")
            return 1
        print("SKIP: LibreOffice is not installed (no soffice on PATH); "
              "install libreoffice-calc-nogui to run the spreadsheet check")
        return SKIP
    try:
        with tempfile.TemporaryDirectory(prefix="quintrel-calc-") as work:
            fixed = convert_examples(quintrel, examples, more, work)
            xlsx = load_in_calc(soffice, work, [n + ".csv" for n in fixed])
            total, failed = 0, 0
            for n in fixed:
                try:
                    count = compare(os.path.join(work, n), xlsx[n + ".csv"])
                except CheckError as e:
                    print(f"FAIL: {e}")
                    failed += 1
                    continue
                print(f"{n}.csv: {count} cells match")
                total += count
    except CheckError as e:
        print(f"FAIL: {e}")
        return 1
    if failed:
        print(f"FAIL: {failed} of {len(fixed)} CSV twins differ as Calc reads them")
        return 1
    print(f"PASS: {len(fixed)} CSV twins, {total} cells, as Calc reads them")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
