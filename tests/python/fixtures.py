"""The end-to-end fixtures of the C++ tests, as the Python tests use them, and a
reader of the fields the program writes (independent of the module)."""

import math
import os
import pathlib
import re

HERE = pathlib.Path(__file__).resolve().parent
DATA = pathlib.Path(os.environ.get("QUINTREL_TEST_DATA", HERE.parent / "data"))
E2E = DATA / "e2e"
EXAMPLES = HERE.parent.parent / "examples"
BINARY = os.environ.get("QUINTREL_BINARY", "")


class Case:
    def __init__(self, folder):
        self.folder = folder
        self.name = folder.name
        args = (folder / "args").read_text() if (folder / "args").exists() else ""
        self.words = args.split()
        status = folder / "status"
        self.status = int(status.read_text().strip()) if status.exists() else 0
        self.stderr = (folder / "stderr").read_text() if (folder / "stderr").exists() else ""
        self.inputs = self._inputs()
        # The module reads one file; the channel files of one record joined by one run
        # are the command line's.
        self.input = self.inputs[0] if len(self.inputs) == 1 else None

    def _inputs(self):
        """The files the words name, looked up without regard to case as the program does."""
        root = self.folder / "input"
        if not root.is_dir():
            return []
        files = {str(p.relative_to(root)).lower(): p for p in root.rglob("*") if p.is_file()}
        named = []
        for word in self.words:
            word = word[2:] if word.startswith("./") else word
            if word.lower() in files and word.lower() != "quintrel.log":
                named.append(files[word.lower()])
        return named

    def outputs(self):
        expected = self.folder / "expected"
        return sorted(p for p in expected.rglob("*") if p.is_file()) if expected.is_dir() else []

    def __repr__(self):
        return self.name


def cases():
    return [Case(f) for f in sorted(E2E.iterdir()) if f.is_dir()]


def column_kind(path):
    """"acc", "vel", "dis", a spectrum kind, "pairs", or None for another file."""
    name = path.name
    stem, dot, ext = name.rpartition(".")
    ext = ext.lower()
    if not dot:
        return None
    if ext in ("acc", "ac1"):
        return "acc"
    if ext in ("vel", "dis"):
        return ext
    if ext in ("sa", "sv", "sd", "psv"):
        return ext
    if re.fullmatch(r"\d{3}", ext) and not re.fullmatch(r".?_chn", stem.lower()):
        return "pairs"
    return None


def number(field):
    """A field's number as written; NaN for a blank or asterisk field."""
    text = field.strip()
    if not text or set(text) == {"*"}:
        return math.nan
    text = text.replace(" ", "").replace("D", "E").replace("d", "e")
    if "e" not in text.lower():
        text = re.sub(r"(?<=[0-9.])([+-]\d+)$", r"E\1", text)
    return float(text)


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or a == b


def time_field(row):
    """The time (or period) text at the start of a row: it ends 3 digits after its point."""
    point = row.index(".")
    return row[: point + 4]
