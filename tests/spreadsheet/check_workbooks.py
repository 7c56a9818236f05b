#!/usr/bin/env python3
"""Checks the workbooks of the "xlsx" word as spreadsheet programs read them.

Every volume file given (the bundled examples and the workbook fixtures) is
converted with the "xlsx" word in a scratch folder of its own. Then, by MODE:

  calc      LibreOffice Calc, run headless, opens each workbook twice, once set to
            English (USA) and once to German (Germany), where the decimal separator
            is a comma. Each time it saves every sheet again as a workbook and as CSV
            text "as shown". Every data cell must be a number equal to its field in
            the column, pair or spectra file, and must show the field's digits (with
            the locale's decimal separator); every heading and header line must be
            text equal to the file's.
  openpyxl  The workbook itself, read with openpyxl: the sheet names in order, the
            frozen heading row, every cell's type, and every number's format, which
            must give the field's own decimals or its exponent form.

The files are cut by their own field widths here, and the fields read as numbers
here, independently of the program.

  check_workbooks.py MODE QUINTREL VOLUME_FILE...

Exit status: 0 when everything matches, 1 on any mismatch or failure, 77 (a skip
for CTest) when Calc or openpyxl is missing, unless the environment variable CI is
set: there a missing one is a failure.
"""
import csv
import glob
import math
import os
import re
import shutil
import sys
import tempfile

from sheet_tables import (CheckError, check_well_formed, file_lines, find_soffice, fixed_table,
                          read_xlsx, run, shown)

SKIP = 77
CONVERT_TIMEOUT = 600  # seconds for Calc to open and save all the workbooks
RUN_TIMEOUT = 120  # seconds for one conversion
REL_TOL = 1e-14  # room for the last bit of a decimal text read back
LOCALES = {"en-US": ".", "de-DE": ","}


# --- fields -----------------------------------------------------------------

FIELD = re.compile(r"([+-]?)(\d*)(?:\.(\d*))?(?:(?:[EeDd] *([+-]?) *|([+-]))(\d+))?")


def field_shape(text):
    """(value, decimals, significant, exponent digits) of a number field, or None.

    Blanks inside a field are ignored, as the fixed-column reader ignores them:
    "- .2091E02" is -20.91 and "5.52 E 01" is 55.2, each with its own digits.
    """
    t = text.replace(" ", "")
    m = FIELD.fullmatch(t)
    if not t or not m or not (m.group(2) or m.group(3)):
        return None
    sign, whole, frac, esign, bare, edigits = m.groups()
    frac = frac or ""
    exp = ""
    if edigits is not None:
        exp = "e" + ((esign or "") if bare is None else bare) + edigits
    value = float(sign + (whole or "0") + "." + (frac or "0") + exp)
    significant = len((whole + frac).lstrip("0"))
    if significant == 0:  # a zero mantissa: all its digits count
        significant = max(1, len(whole) + len(frac))
    return value, len(frac), significant, len(edigits or "")


def expected_format(shape):
    _, decimals, significant, edigits = shape
    if edigits == 0:
        return "0." + "0" * decimals if decimals else "0"
    digits = significant
    mant = "0." + "0" * (digits - 1) if digits > 1 else "0"
    return mant + "E+" + "0" * edigits


def expected_shown(shape, point):
    """The text a cell of this field shows in a locale with decimal separator `point`."""
    value, decimals, significant, edigits = shape
    if edigits == 0:
        text = f"{value:.{decimals}f}"
    else:
        digits = significant
        mant, exp = f"{value:.{digits - 1}e}".split("e")
        e = int(exp)
        text = mant + "E" + ("-" if e < 0 else "+") + str(abs(e)).rjust(edigits, "0")
    if text.startswith("-") and float(text.replace(",", ".").split("E")[0]) == 0:
        text = text[1:]  # a negative zero shows without its sign
    return text.replace(".", point)


# --- the fixed-column files -------------------------------------------------

SHEET_OF_EXT = {"acc": "acc", "vel": "vel", "dis": "dis", "ac1": "ac1",
                "Sa": "Sa", "Sv": "Sv", "Sd": "Sd", "PSV": "PSV"}
ORDER = ["acc", "vel", "dis", "ac1", "Sa", "Sv", "Sd", "PSV"]


def outputs_of(folder, stem):
    """{sheet name: file} of the run's column, pair and spectra files, in sheet order."""
    found = {}
    for n in os.listdir(folder):
        if not n.startswith(stem + "."):
            continue
        ext = n[len(stem) + 1:]
        if ext in SHEET_OF_EXT:
            found[SHEET_OF_EXT[ext]] = os.path.join(folder, n)
        elif re.fullmatch(r"\d{3}", ext):
            found["pairs " + ext] = os.path.join(folder, n)
    names = [s for s in ORDER if s in found] + sorted(s for s in found if s.startswith("pairs"))
    return {s: found[s] for s in names}


def header_lines(folder):
    """(file, line) of every header file, in the order of the channel table's rows."""
    return {n: file_lines(os.path.join(folder, n))
            for n in os.listdir(folder) if re.fullmatch(r"Chn\d{3}v\d\.Hdr", n)}


class Conversion:
    def __init__(self, source, folder):
        self.name = os.path.basename(source)
        self.folder = folder
        self.stem = self.name.split(".")[0]
        self.workbook = os.path.join(folder, self.stem + ".xlsx")
        self.sheets = outputs_of(folder, self.stem)
        self.headers = header_lines(folder)


def convert_all(quintrel, sources, work):
    done = []
    for i, src in enumerate(sources):
        folder = os.path.join(work, f"run{i:02d}")
        os.makedirs(folder)
        shutil.copy(src, folder)
        status, out = run([quintrel, os.path.basename(src), "xlsx"], folder, RUN_TIMEOUT)
        if status != 0:
            raise CheckError(f"quintrel {os.path.basename(src)} xlsx: status {status}\n{out}")
        c = Conversion(src, folder)
        if not os.path.exists(c.workbook):
            raise CheckError(f"{c.name}: no workbook {os.path.basename(c.workbook)}")
        if not c.sheets:
            raise CheckError(f"{c.name}: no column, pair or spectra file")
        check_well_formed(c.workbook)
        done.append(c)
    return done


# --- the checks -------------------------------------------------------------

class Problems:
    def __init__(self, where):
        self.where, self.items = where, []

    def add(self, text):
        self.items.append(text)

    def raise_any(self):
        if self.items:
            shown = "\n  ".join(self.items[:20])
            more = f"\n  ... and {len(self.items) - 20} more" if len(self.items) > 20 else ""
            raise CheckError(f"{self.where}:\n  {shown}{more}")


def check_sheet_names(c, names, p):
    want = list(c.sheets) + ["channels", "headers"]
    if names != want:
        p.add(f"sheets {names} instead of {want}")


def check_data_cells(path, cells, p, number_ok):
    """Compares one data sheet with its file; number_ok(row, col, shape, got) checks a
    number cell. Returns the count of cells compared."""
    headings, rows = fixed_table(path)
    name = os.path.basename(path)
    for col, want in enumerate(headings):
        got = cells.pop((0, col), None)
        if got is None or got[0] != "s" or got[1] != want:
            p.add(f"{name} heading {col + 1}: {got} instead of text {want!r}")
    count = len(headings)
    for r, fields in enumerate(rows, start=1):
        for col, text in enumerate(fields):
            got = cells.pop((r, col), None)
            shape = field_shape(text)
            where = f"{name} row {r + 1}, column {col + 1} ({text.strip()!r})"
            if shape is None:
                want = shown(text.strip(" "))
                if want and (got is None or got[0] != "s" or got[1] != want):
                    p.add(f"{where}: {got} instead of text")
                continue
            count += 1
            if got is None or got[0] != "n":
                p.add(f"{where}: {got} is not a number")
            elif not math.isclose(float(got[1]), shape[0], rel_tol=REL_TOL, abs_tol=0.0):
                p.add(f"{where}: the cell holds {got[1]}")
            else:
                number_ok(r, col, shape, where, p)
    for (r, col), got in sorted(cells.items()):
        if got[1] not in ("", None):
            p.add(f"{name} row {r + 1}, column {col + 1}: a cell too many: {got}")
    return count


def check_headers(c, cells, p):
    want = [("File", "Header line")]
    for hdr_file in sorted(c.headers, key=lambda n: (header_order(c, n), n)):
        want += [(hdr_file, shown(line)) for line in c.headers[hdr_file]]
    for r, (f, line) in enumerate(want):
        for col, text in enumerate((f, line)):
            got = cells.get((r, col))
            if got != ("s", text):
                p.add(f"headers row {r + 1}, column {col + 1}: {got} instead of text {text!r}")
    if len({r for r, _ in cells}) != len(want):
        p.add(f"headers: {len({r for r, _ in cells})} rows instead of {len(want)}")


def header_order(c, hdr_file):
    # Rows follow the channels of the file, whose station numbers name the header files.
    return c.channel_order.index(int(hdr_file[3:6])) if int(hdr_file[3:6]) in c.channel_order else 0


# Cells of the channels sheet derived by hand from the fixtures' text: the component of
# the channel line, each kind's unit as stated and as written, and peaks with their sign
# (channel 10 of exponents.v2 reaches -199.899 at its 14th value, 0.130 s).
EXPECTED_CHANNELS = {
    ("exponents.v2", 10): {"Component": "N00E", "acc unit": "cm/s2", "acc unit as written": "CM/SEC2",
                           "vel unit": "cm/s", "vel unit as written": "CM/SEC", "dis unit": "cm",
                           "dis unit as written": "CM", "acc peak": -199.899, "acc peak time": 0.13,
                           "vel peak": 14.97823, "dis peak": 3.6913895},
    ("film_v1.v1", 1): {"Component": "N00E", "pairs unit": "g", "pairs unit as written": "G"},
    ("film_v1.v1", 3): {"Component": "UP", "pairs unit": "g"},
    ("quake_v3.v3", 1): {"Component": "360 DEG", "Sa unit": "g", "Sa unit as written": "G",
                         "Sd unit": "cm", "Sv unit": "cm/s", "PSV unit": "cm/s"},
}

TEXT_HEADINGS = ("Volume", "Identification", "Component")
TEXT_ENDINGS = (" step from", " peak in", " unit", " unit as written")


def check_channels(c, cells, p, data):
    """The channel table: one row per channel with numbers where numbers belong; each
    peak, with its sign, at least every value of its column in the data sheets in size,
    and the first value of the largest size where the sheet holds all of the channel's
    values; a component and a unit for every kind of every row."""
    headings = []
    col = 0
    while (0, col) in cells:
        headings.append(cells[(0, col)][1])
        col += 1
    if headings[:3] != ["Channel", "Volume", "Identification"]:
        p.add(f"channels headings begin {headings[:3]}")
        return
    rows = sorted({r for r, _ in cells if r > 0})
    c.channel_order = []
    for r in rows:
        chn = cells.get((r, 0))
        if not chn or chn[0] != "n":
            p.add(f"channels row {r + 1}: station number {chn} is not a number")
            continue
        c.channel_order.append(int(float(chn[1])))
        for k, h in enumerate(headings):
            got = cells.get((r, k))
            if got is None:
                continue
            numeric = not (h in TEXT_HEADINGS or h.endswith(TEXT_ENDINGS))
            if (got[0] == "n") != numeric:
                p.add(f"channels row {r + 1}, {h!r}: {got} should be a {'number' if numeric else 'text'}")
        for k, h in enumerate(headings):
            if not h.endswith(" peak"):
                continue
            peak, column, count = cells.get((r, k)), cells.get((r, k + 2)), cells.get((r, k - 5))
            if peak is None or column is None:
                continue
            values = data.get(column[1])
            if values is None:
                p.add(f"channels row {r + 1}: no data column {column[1]!r}")
                continue
            largest = max(values, key=abs)
            if abs(float(peak[1])) < abs(largest) * (1 - REL_TOL):
                p.add(f"channels row {r + 1}, {h!r}: {peak[1]} below the largest value {largest}")
            if count and int(float(count[1])) == len(values) and not h.startswith(("Sa", "Sv", "Sd", "PSV")):
                if not math.isclose(float(peak[1]), largest, rel_tol=REL_TOL):
                    p.add(f"channels row {r + 1}, {h!r}: {peak[1]} is not the largest value {largest}")
        for k, h in enumerate(headings):
            values = h.endswith(" values") and cells.get((r, k))
            unit = headings.index(h[:-len(" values")] + " unit") if values else None
            if values and (unit is None or not cells.get((r, unit))):
                p.add(f"channels row {r + 1}: no unit for {h[:-len(' values')]}")
        if "Component" not in headings or not cells.get((r, headings.index("Component"))):
            p.add(f"channels row {r + 1}: no component")
        for h, want in EXPECTED_CHANNELS.get((c.name, c.channel_order[-1]), {}).items():
            got = cells.get((r, headings.index(h))) if h in headings else None
            ok = got is not None and (math.isclose(float(got[1]), want, rel_tol=REL_TOL)
                                      if isinstance(want, float) else got[1] == want)
            if not ok:
                p.add(f"channels row {r + 1}, {h!r}: {got}, expected {want!r}")


def data_columns(c):
    """{column heading: [values]} of every data sheet, read from the files."""
    cols = {}
    for path in c.sheets.values():
        headings, rows = fixed_table(path)
        for k, h in enumerate(headings[1:], start=1):
            vals = [field_shape(r[k]) for r in rows]
            cols[h] = [v[0] for v in vals if v]
    return cols


def check_workbook_cells(c, sheets, number_ok):
    p = Problems(os.path.basename(c.workbook))
    check_sheet_names(c, [n for n, _ in sheets], p)
    by_name = dict(sheets)
    total = 0
    for sheet, path in c.sheets.items():
        if sheet in by_name:
            total += check_data_cells(path, dict(by_name[sheet]), p,
                                      lambda r, col, s, w, pr, sh=sheet: number_ok(sh, r, col, s, w, pr))
    c.channel_order = []
    if "channels" in by_name:
        check_channels(c, by_name["channels"], p, data_columns(c))
    if "headers" in by_name:
        check_headers(c, by_name["headers"], p)
    p.raise_any()
    return total


# --- LibreOffice Calc -------------------------------------------------------

REGISTRY = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>{locale}</value></prop></item>
</oor:items>
"""

# Comma-separated, double-quoted, UTF-8, every sheet to a file of its own, each cell
# as it is shown.
CSV_OUT = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def calc(soffice, work, locale, conversions):
    """Calc set to `locale` opens every workbook and saves it as a workbook and as CSV."""
    profile = os.path.join(work, "profile-" + locale)
    os.makedirs(os.path.join(profile, "user"), exist_ok=True)
    with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
        f.write(REGISTRY.format(locale=locale))
    env = dict(os.environ, HOME=work)
    out = {}
    for kind, target in (("xlsx", "xlsx"), ("csv", CSV_OUT)):
        out_dir = os.path.join(work, f"calc-{locale}-{kind}")
        books = [c.workbook for c in conversions]
        # One name per workbook: each run's folder is its own, the stems may repeat.
        cmd = [soffice, f"-env:UserInstallation=file://{profile}", "--headless", "--norestore",
               "--convert-to", target, "--outdir", out_dir] + books
        status, text = run(cmd, work, CONVERT_TIMEOUT, env)
        if status != 0:
            raise CheckError(f"Calc ({locale}) did not save the workbooks as {kind}:\n{text}")
        out[kind] = out_dir
    return out


def shown_cells(out_dir, c, sheet):
    path = os.path.join(out_dir, f"{c.stem}-{sheet}.csv")
    if not os.path.exists(path):
        raise CheckError(f"Calc wrote no {os.path.basename(path)}")
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


def check_in_calc(soffice, work, conversions):
    stems = [c.stem for c in conversions]
    if len(set(stems)) != len(stems):
        raise CheckError(f"two inputs share a name: {stems}")
    total = 0
    for locale, point in LOCALES.items():
        out = calc(soffice, work, locale, conversions)
        for c in conversions:
            saved = os.path.join(out["xlsx"], c.stem + ".xlsx")
            if not os.path.exists(saved):
                raise CheckError(f"Calc ({locale}) did not save {os.path.basename(saved)}")
            shown = {s: shown_cells(out["csv"], c, s) for s in c.sheets}

            def number_ok(sheet, r, col, shape, where, p):
                rows = shown[sheet]
                text = rows[r][col] if r < len(rows) and col < len(rows[r]) else None
                want = expected_shown(shape, point)
                if text != want:
                    p.add(f"{where}: Calc ({locale}) shows {text!r}, not {want!r}")

            count = check_workbook_cells(c, read_xlsx(saved), number_ok)
            print(f"{os.path.basename(c.workbook)} in Calc ({locale}): {count} numbers match")
            total += count
    return total


# --- openpyxl ---------------------------------------------------------------

def import_openpyxl():
    try:
        import openpyxl  # noqa: F401
    except ImportError:
        # Debian's python3-openpyxl lies outside the path of an interpreter of its own.
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import openpyxl  # noqa: F401,F811
        except ImportError:
            return None
    return openpyxl


def check_with_openpyxl(openpyxl, conversions):
    total = 0
    for c in conversions:
        book = openpyxl.load_workbook(c.workbook)
        sheets = []
        p = Problems(os.path.basename(c.workbook) + " (openpyxl)")
        for ws in book.worksheets:
            if ws.freeze_panes != "A2":
                p.add(f"sheet {ws.title}: frozen at {ws.freeze_panes}, not below the heading row")
            cells, formats = {}, {}
            for row in ws.iter_rows():
                for cell in row:
                    if cell.value is None:
                        continue
                    at = (cell.row - 1, cell.column - 1)
                    if cell.data_type == "n":
                        cells[at] = ("n", repr(float(cell.value)))
                        formats[at] = cell.number_format
                    elif cell.data_type == "s":
                        cells[at] = ("s", cell.value)
                    else:
                        cells[at] = (cell.data_type, cell.value)
            sheets.append((ws.title, cells, formats))
        p.raise_any()
        formats_of = {name: f for name, _, f in sheets}

        def number_ok(sheet, r, col, shape, where, pr):
            got = formats_of[sheet].get((r, col))
            want = expected_format(shape)
            if got != want:
                pr.add(f"{where}: number format {got!r}, not {want!r}")

        count = check_workbook_cells(c, [(n, cl) for n, cl, _ in sheets], number_ok)
        print(f"{os.path.basename(c.workbook)} with openpyxl: {count} numbers match")
        total += count
    return total


# --- the check --------------------------------------------------------------

def main(argv):
    if len(argv) < 4 or argv[1] not in ("calc", "openpyxl"):
        print(__doc__.strip().splitlines()[0])
        print("usage: check_workbooks.py calc|openpyxl QUINTREL VOLUME_FILE...")
        return 1
    mode, quintrel = argv[1], os.path.abspath(argv[2])
    sources = sorted({os.path.abspath(p) for a in argv[3:] for p in glob.glob(a)})
    if not sources:
        print(f"FAIL: no volume file among {argv[3:]}")
        return 1
    tool = find_soffice() if mode == "calc" else import_openpyxl()
    if tool is None:
        need = "LibreOffice (libreoffice-calc-nogui)" if mode == "calc" else "python3-openpyxl"
        if os.environ.get("CI"):
            print(f"FAIL: {need} is not installed; CI must install it")
            return 1
        print(f"SKIP: {need} is not installed")
        return SKIP
    try:
        with tempfile.TemporaryDirectory(prefix="quintrel-xlsx-") as work:
            conversions = convert_all(quintrel, sources, work)
            if mode == "calc":
                total = check_in_calc(tool, work, conversions)
            else:
                total = check_with_openpyxl(tool, conversions)
    except CheckError as e:
        print(f"FAIL: {e}")
        return 1
    print(f"PASS: {len(sources)} workbooks, {total} numbers, as {mode} reads them")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
