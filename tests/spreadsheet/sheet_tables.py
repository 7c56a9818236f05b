"""What the spreadsheet checks share: running a program with a time limit, the
fixed-column files cut into field texts by their own widths, and the cells of a
workbook read from its XML."""
import os
import re
import shutil
import signal
import subprocess
import xml.etree.ElementTree as ET
import xml.parsers.expat
import zipfile

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "p": "http://schemas.openxmlformats.org/package/2006/relationships"}


class CheckError(Exception):
    pass


def find_soffice():
    for name in ("soffice", "libreoffice"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run(cmd, cwd, timeout, env=None):
    """Runs cmd in its own process group; the whole group is killed on a timeout."""
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise CheckError(f"{cmd[0]} did not finish within {timeout} s")
    return proc.returncode, out.decode("utf-8", "replace")


# --- the fixed-column files -------------------------------------------------

def cut(line, widths):
    """The fields of line at widths, blanks kept; extra characters go to the first field."""
    extra = max(0, len(line) - sum(widths))
    fields, pos = [], 0
    for i, w in enumerate(widths):
        w += extra if i == 0 else 0
        fields.append(line[pos:pos + w])
        pos += w
    return fields


def row_widths(name, rows, ncols):
    """The field widths of the data rows of the fixed-column file `name`."""
    ext = name.rsplit(".", 1)[-1]
    if re.fullmatch(r"\d{3}", ext):  # pair file: time and acceleration
        return [11, 11]
    if ext in ("Sa", "Sv", "Sd", "PSV"):  # period, then a blank and 10 characters each
        return [7] + [11] * (ncols - 1)
    # Column file: time in 8 and a blank, then the channels' fields, all of one width
    # in the files checked.
    lengths = {len(r) for r in rows}
    if len(lengths) != 1:
        raise CheckError(f"{name}: rows of different lengths {sorted(lengths)}")
    rest = lengths.pop() - 9
    if ncols < 2 or rest % (ncols - 1):
        raise CheckError(f"{name}: {rest} value characters do not split into {ncols - 1} fields")
    return [9] + [rest // (ncols - 1)] * (ncols - 1)


def file_lines(path):
    with open(path, encoding="latin-1", newline="") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def fixed_table(path):
    """The headings and the data rows (field texts, blanks kept) of a fixed-column file."""
    lines = file_lines(path)
    if not lines:
        raise CheckError(f"{path}: empty")
    headings = lines[0].split()  # headings are single words set apart by blanks
    widths = row_widths(os.path.basename(path), lines[1:], len(headings))
    return headings, [cut(line, widths) for line in lines[1:]]


def shown(text):
    """What a workbook or page shows of a file's text (read as Latin-1): the bytes as
    UTF-8 where all of them are that, else as Latin-1; control characters (but the tab)
    and U+FFFE, U+FFFF as U+FFFD."""
    raw = text.encode("latin-1")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        pass
    return "".join("\ufffd" if (ord(ch) < 0x20 and ch != "\t") or 0x7F <= ord(ch) <= 0x9F
                   or ch in "\ufffe\uffff" else ch for ch in text)


# --- a workbook read as XML -------------------------------------------------

def column_index(ref):
    n = 0
    for ch in re.match(r"[A-Z]+", ref).group(0):
        n = n * 26 + ord(ch) - ord("A") + 1
    return n - 1


def text_of(elem):
    return "".join(t.text or "" for t in elem.iter(f"{{{NS['m']}}}t"))


def check_well_formed(path):
    """Parses every XML part of the workbook `path` with a strict parser (expat)."""
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if not name.endswith((".xml", ".rels")):
                continue
            parser = xml.parsers.expat.ParserCreate()
            try:
                parser.Parse(z.read(name), True)
            except xml.parsers.expat.ExpatError as e:
                raise CheckError(f"{path}: part {name} is not well-formed XML: {e}")


def read_xlsx(path):
    """[(sheet name, {(row, col): (kind, value)})] in sheet order; kind 'n' or 's'."""
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        shared = []
        if "xl/sharedStrings.xml" in names:
            root = ET.fromstring(z.read("xl/sharedStrings.xml"))
            shared = [text_of(si) for si in root.findall("m:si", NS)]
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        target = {r.get("Id"): r.get("Target") for r in rels.findall("p:Relationship", NS)}
        book = ET.fromstring(z.read("xl/workbook.xml"))
        sheets = []
        for s in book.find("m:sheets", NS):
            t = target[s.get(f"{{{NS['r']}}}id")].lstrip("/")
            t = t if t.startswith("xl/") else "xl/" + t
            root = ET.fromstring(z.read(t))
            cells = {}
            for row in root.iterfind("m:sheetData/m:row", NS):
                r = int(row.get("r")) - 1
                for c in row.iterfind("m:c", NS):
                    kind, v = c.get("t", "n"), c.find("m:v", NS)
                    at = (r, column_index(c.get("r")))
                    if kind == "s":
                        cells[at] = ("s", shared[int(v.text)])
                    elif kind == "inlineStr":
                        cells[at] = ("s", text_of(c.find("m:is", NS)))
                    elif kind == "str":
                        cells[at] = ("s", v.text or "")
                    elif v is not None:
                        cells[at] = (kind, v.text)
            sheets.append((s.get("name"), cells))
    return sheets
