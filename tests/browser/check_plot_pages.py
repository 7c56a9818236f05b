#!/usr/bin/env python3
"""Opens the plot pages of the bundled examples and of a generated 50-channel file
in headless Chromium and checks what the browser makes of them.

Every example volume file (examples/*.v1, *.v2, *.v3) and a V2 file of 50 channels
of 99,999 values (made by tools/make_volume.py) is converted with the "plot" word
in a scratch folder. For each page:

- the browser loads it with no console message (a malformed path or attribute is
  reported there);
- the page the browser built holds one <svg> per column, pair or spectra file in
  the folder, and in each one <path> per column of that file;
- the highest and the lowest point of each path lie within one pixel of where the
  column's largest and smallest value belong, by the panel's own tick labels; the
  values are read here from the fixed-column file, cut by its field widths,
  independently of the program;
- a path has at most two points per pixel column;
- every value axis names the unit its file's announcing lines or text header state
  (the same for every input here: g, cm/s2, cm/s, cm by kind);
- a screenshot is not blank and shows every trace colour the page uses, and the units
  along its value axes: the strip left of the tick labels holds more ink than in a
  screenshot of the same page with the unit texts hidden.

The page of the 50-channel file must stay under 2 MB.

  check_plot_pages.py QUINTREL EXAMPLES_DIR MAKE_VOLUME

Exit status: 0 when every check passes, 1 otherwise, 77 (a skip for CTest) when
Chromium is not installed, unless the environment variable CI is set: there a
missing browser is a failure.
"""
import glob
import html.parser
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

SKIP = 77
RUN_TIMEOUT = 300
BROWSER_TIMEOUT = 120
PAGE_LIMIT = 2_000_000
PLOT_COLUMNS = 800
SHOT_HEIGHT_MAX = 4000  # ten bands of every colour fit well within it
BIG_CHANNELS, BIG_POINTS = 50, 99999
# The unit each kind's value axis names, by the drawn file's extension (a film channel's
# pair file ends in its channel number); every input here states these.
AXIS_UNITS = {"ac1": "g", "acc": "cm/s2", "vel": "cm/s", "dis": "cm", "pairs": "g",
              "Sa": "Sa (g)", "Sv": "Sv (cm/s)", "Sd": "Sd (cm)", "PSV": "PSV (cm/s)"}


class CheckError(Exception):
    pass


def find_browser():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def run(cmd, cwd, timeout):
    """Runs cmd in its own process group; the whole group is killed on a timeout."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        raise CheckError(f"{cmd[0]} did not finish within {timeout} s")
    return proc.returncode, out, err.decode("utf-8", "replace")


def browser(chromium, page, extra, scratch):
    """Runs the browser headless on `page` with a new profile; returns (stdout, stderr)."""
    profile = tempfile.mkdtemp(dir=scratch)
    cmd = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--user-data-dir=" + profile, "--enable-logging=stderr", "--v=0"]
    if os.geteuid() == 0:
        cmd.append("--no-sandbox")
    rc, out, err = run(cmd + extra + ["file://" + os.path.abspath(page)], scratch, BROWSER_TIMEOUT)
    shutil.rmtree(profile, ignore_errors=True)
    if rc != 0:
        raise CheckError(f"browser failed on {page} (status {rc}):\n{err[-2000:]}")
    return out, err


# --- the page as the browser built it -----------------------------------------

class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent = tag, dict(attrs), parent
        self.children, self.text = [], ""

    def all(self, tag):
        for c in self.children:
            if c.tag == tag:
                yield c
            yield from c.all(tag)


class Dom(html.parser.HTMLParser):
    VOID = {"meta", "br", "line", "path", "rect", "img", "link", "hr", "input"}

    def __init__(self):
        super().__init__()
        self.root = Node("root", {}, None)
        self.cur = self.root

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.cur)
        self.cur.children.append(node)
        if tag not in self.VOID:
            self.cur = node

    def handle_startendtag(self, tag, attrs):
        self.cur.children.append(Node(tag, attrs, self.cur))

    def handle_endtag(self, tag):
        n = self.cur
        while n is not None and n.tag != tag:
            n = n.parent
        if n is not None and n.parent is not None:
            self.cur = n.parent

    def handle_data(self, data):
        self.cur.text += data


NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)")


def path_points(d):
    """The points a path's data visits (commands M, L, l, V, H, h)."""
    points, x, y = [], 0.0, 0.0
    for cmd, args in re.findall(r"([MLlVHh])([^MLlVHh]*)", d):
        nums = [float(v) for v in NUMBER.findall(args)]
        step = 1 if cmd in "VHh" else 2
        if len(nums) % step:
            raise CheckError(f"bad path data near {cmd}{args}")
        for i in range(0, len(nums), step):
            if cmd in "ML":
                x, y = nums[i], nums[i + 1]
            elif cmd == "l":
                x, y = x + nums[i], y + nums[i + 1]
            elif cmd == "V":
                y = nums[i]
            elif cmd == "H":
                x = nums[i]
            else:
                x += nums[i]
            points.append((x, y))
    return points


def value_to_y(ticks):
    """The straight line through the (value, y) of the tick labels."""
    if len(ticks) < 2:
        raise CheckError("fewer than two tick labels on a value axis")
    (v0, y0), (v1, y1) = ticks[0], ticks[-1]
    if v0 == v1:
        raise CheckError("tick labels of one value")
    return lambda v: y0 + (v - v0) * (y1 - y0) / (v1 - v0)


def ticks_of(group):
    return [(float(t.text), float(t.attrs["y"])) for t in group.all("text")
            if t.attrs.get("class") == "ytick"]


# --- the fixed-column files ---------------------------------------------------

def columns_of(path):
    """Headings and, per column after the first, (lowest, highest) value of the file."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    headings = lines[0].split()
    rows = lines[1:]
    ext = path.rsplit(".", 1)[-1]
    n = len(headings)
    if re.fullmatch(r"\d{3}", ext):
        widths = [11, 11]
    elif ext in ("Sa", "Sv", "Sd", "PSV"):
        widths = [7] + [11] * (n - 1)
    else:  # time in 9, the channels in equal widths (as in the files checked here)
        rest = len(rows[0]) - 9
        if rest % (n - 1):
            raise CheckError(f"{path}: {rest} characters do not split into {n - 1} fields")
        widths = [9] + [rest // (n - 1)] * (n - 1)
    spans = [[float("inf"), float("-inf")] for _ in range(n - 1)]
    for row in rows:
        pos = widths[0]
        for c, w in enumerate(widths[1:]):
            text = row[pos:pos + w].strip()
            pos += w
            if not text:
                continue
            v = float(text.replace("D", "E"))
            spans[c][0] = min(spans[c][0], v)
            spans[c][1] = max(spans[c][1], v)
    return headings, spans


def drawn_files(folder):
    names = []
    for p in sorted(glob.glob(os.path.join(folder, "*"))):
        ext = p.rsplit(".", 1)[-1] if "." in os.path.basename(p) else ""
        if ext in ("ac1", "acc", "vel", "dis", "Sa", "Sv", "Sd", "PSV") or re.fullmatch(r"\d{3}", ext):
            names.append(os.path.basename(p))
    return names


# --- the screenshot -----------------------------------------------------------

def png_pixels(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise CheckError(f"{path} is not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise CheckError(f"{path}: PNG of depth {depth}, colour type {colour}")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for r in range(height):
        filt = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if filt == 1:
                line[i] = (line[i] + a) & 255
            elif filt == 2:
                line[i] = (line[i] + b) & 255
            elif filt == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows, bpp


def colour_counts(path, colours):
    width, height, rows, bpp = png_pixels(path)
    wanted = {c: (int(c[1:3], 16), int(c[3:5], 16), int(c[5:7], 16)) for c in colours}
    counts = {c: 0 for c in colours}
    inked = 0
    for line in rows:
        for x in range(0, width * bpp, bpp):
            r, g, b = line[x], line[x + 1], line[x + 2]
            if r < 235 or g < 235 or b < 235:
                inked += 1
                for c, (cr, cg, cb) in wanted.items():
                    if abs(r - cr) + abs(g - cg) + abs(b - cb) < 40:
                        counts[c] += 1
    return inked / (width * height), counts


def strip_ink(path, x0, x1):
    """Dark pixels of the screenshot in the columns x0 to x1 (excluded)."""
    width, height, rows, bpp = png_pixels(path)
    dark = 0
    for line in rows:
        for x in range(x0 * bpp, min(x1, width) * bpp, bpp):
            if line[x] + line[x + 1] + line[x + 2] < 400:
                dark += 1
    return dark


# --- one page -----------------------------------------------------------------

def axis_units(svg):
    """The unit texts of a panel's value axes: one per trace band, or the spectrum's one."""
    return [t.text for t in svg.all("text") if t.attrs.get("class") == "unit"]


def check_page(chromium, folder, stem, scratch):
    page = os.path.join(folder, stem + ".html")
    if not os.path.isfile(page):
        raise CheckError(f"{page} was not written")
    dom_text, log = browser(chromium, page, ["--dump-dom"], scratch)
    console = [l for l in log.splitlines() if ":CONSOLE" in l]
    if console:
        raise CheckError(f"{page}: console messages:\n" + "\n".join(console))
    dom = Dom()
    dom.feed(dom_text.decode("utf-8", "replace"))
    svgs = list(dom.root.all("svg"))
    files = drawn_files(folder)
    shown = [s.attrs.get("data-file") for s in svgs]
    if sorted(shown) != sorted(files):
        raise CheckError(f"{page}: panels of {shown}, files {files}")
    colours, heights = set(), 0
    for svg in svgs:
        name = svg.attrs["data-file"]
        headings, spans = columns_of(os.path.join(folder, name))
        paths = list(svg.all("path"))
        if len(paths) != len(headings) - 1:
            raise CheckError(f"{page}: {name} has {len(paths)} paths for {len(headings) - 1} columns")
        panel_ticks = [g for g in svg.all("g") if g.attrs.get("class") == "yaxis"]
        ext = name.rsplit(".", 1)[-1]
        want = AXIS_UNITS["pairs" if ext.isdigit() else ext]
        units = axis_units(svg)
        if units != [want] * (1 if panel_ticks else len(paths)):
            raise CheckError(f"{page}: {name} names units {units} on its axes, not {want!r}")
        for c, path in enumerate(paths):
            group = path.parent if path.parent.attrs.get("class") == "trace" else panel_ticks[0]
            to_y = value_to_y(ticks_of(group))
            points = path_points(path.attrs["d"])
            if len(points) > 2 * PLOT_COLUMNS:
                raise CheckError(f"{page}: {name} column {c + 2} keeps {len(points)} points")
            lo, hi = spans[c]
            top, bottom = min(y for _, y in points), max(y for _, y in points)
            if abs(top - to_y(hi)) > 1 or abs(bottom - to_y(lo)) > 1:
                raise CheckError(f"{page}: {name} {headings[c + 1]}: path spans y {top}..{bottom}, "
                                 f"values {lo}..{hi} belong at {to_y(hi):.1f}..{to_y(lo):.1f}")
            colours.add(path.attrs["stroke"])
        heights += int(svg.attrs["height"]) + 24
    shot = os.path.join(scratch, stem + ".png")
    browser(chromium, page, ["--hide-scrollbars", "--screenshot=" + shot,
                             f"--window-size=1000,{min(heights + 400, SHOT_HEIGHT_MAX)}"], scratch)
    inked, counts = colour_counts(shot, sorted(colours))
    if inked < 0.01:
        raise CheckError(f"{page}: the screenshot is blank ({inked:.2%} inked)")
    missing = [c for c, n in counts.items() if n < 20]
    if missing:
        raise CheckError(f"{page}: the screenshot shows no trace of colour {missing}: {counts}")
    # The units stand left of the tick labels: page columns 18 to 32 past the body's margin.
    hidden = os.path.join(folder, stem + ".nounits.html")
    with open(page, "rb") as f:
        text = f.read()
    with open(hidden, "wb") as f:
        f.write(text.replace(b"</style>", b"text.unit{display:none}</style>", 1))
    bare = os.path.join(scratch, stem + ".nounits.png")
    browser(chromium, hidden, ["--hide-scrollbars", "--screenshot=" + bare,
                               f"--window-size=1000,{min(heights + 400, SHOT_HEIGHT_MAX)}"], scratch)
    os.remove(hidden)
    with_units, without = strip_ink(shot, 18, 32), strip_ink(bare, 18, 32)
    if with_units < without + 20:
        raise CheckError(f"{page}: the screenshot shows no unit along the value axes "
                         f"({with_units} dark pixels left of the ticks, {without} without units)")
    return len(svgs), sum(1 for s in svgs for _ in s.all("path"))


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-9], file=sys.stderr)
        return 1
    quintrel, examples, make_volume = (os.path.abspath(a) for a in sys.argv[1:])
    chromium = find_browser()
    if not chromium:
        if os.environ.get("CI"):
            print("chromium is not installed, and CI needs the browser check", file=sys.stderr)
            return 1
        print("chromium is not installed: browser check skipped")
        return SKIP
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        inputs = sorted(glob.glob(os.path.join(examples, "*.v[123]")))
        big = os.path.join(scratch, "big50.v2")
        rc, _, err = run([sys.executable, make_volume, "v2", big, "--channels", str(BIG_CHANNELS),
                          "--points", str(BIG_POINTS)], scratch, RUN_TIMEOUT)
        if rc != 0:
            print(f"make_volume failed: {err}", file=sys.stderr)
            return 1
        for source in inputs + [big]:
            stem = os.path.basename(source).split(".")[0]
            folder = os.path.join(scratch, stem)
            os.makedirs(folder)
            shutil.copy(source, folder)
            try:
                rc, out, err = run([quintrel, os.path.basename(source), "overwrite", "plot"],
                                   folder, RUN_TIMEOUT)
                if rc != 0:
                    raise CheckError(f"quintrel failed on {source} ({rc}): {out[-500:]!r}")
                size = os.path.getsize(os.path.join(folder, stem + ".html"))
                if source == big and size >= PAGE_LIMIT:
                    raise CheckError(f"the page of {BIG_CHANNELS} channels is {size} bytes")
                panels, paths = check_page(chromium, folder, stem, scratch)
                print(f"ok   {os.path.basename(source)}: {panels} panels, {paths} paths, {size} bytes")
            except CheckError as e:
                failures += 1
                print(f"FAIL {os.path.basename(source)}: {e}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
