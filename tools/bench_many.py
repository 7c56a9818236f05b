#!/usr/bin/env python3
"""Many small files: quintrel-batch against cp -r of the same folder.

Writes one real-shaped V2 file (3 channels, "(8f10.x)" blocks, CRLF lines,
about 1.4 MB), makes COPIES copies of it in a folder, then times, RUNS times
each and alternating, `quintrel-batch -j JOBS` over the copies and `cp -r` of
the folder, and prints the median wall and CPU time (user + system of the
process and its threads) of both and their ratios.

    tools/bench_many.py BUILD_DIR [--copies 200] [--points 15500] [--jobs N] [--runs 3]
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def text(s):
    return s.upper().ljust(80)[:80] + " "


def volume(npts, dt=0.005):
    def ints(values):
        v = [values.get(k, 0) for k in range(1, 101)]
        return ["".join("%5d" % x for x in v[i:i + 16]) for i in range(0, 100, 16)]

    def reals(values):
        v = [values.get(k, 0.0) for k in range(1, 101)]
        return ["".join("%10.3f" % x for x in v[i:i + 8]) for i in range(0, 100, 8)]

    lines = []
    for chn in (1, 2, 3):
        lines.append(text("CORRECTED ACCELEROGRAM  VOLUME 2  STATION 3105 CHANNEL %d" % chn))
        for i in range(2, 26):
            lines.append(text("HEADER LINE %d OF CHANNEL %d  CEDAR RIDGE FIRE STATION" % (i, chn)))
        lines += ints({3: chn, 29: 40, 30: 20, 53: npts, 64: npts, 66: npts})
        lines += reals({61: dt, 74: dt, 75: dt})
        for kind, (label, fmt, scale) in enumerate(
                (("ACCEL", "%10.5f", 980.0), ("VELOC", "%10.4f", 9000.0),
                 ("DISPL", "%10.6f", 99.0))):
            lines.append(text("%d POINTS OF %s DATA EQUALLY SPACED AT %.3f SEC (8F10.%s)"
                              % (npts, label, dt, fmt[-2])))
            values = [fmt % (scale * math.sin(0.013 * i + chn + kind) * math.cos(0.0007 * i))
                      for i in range(npts)]
            lines += ["".join(values[i:i + 8]) for i in range(0, npts, 8)]
        lines.append("/&")
    return "".join(l + "\r\n" for l in lines)


def timed(cmd, cwd):
    """Wall seconds and CPU seconds (user + system) of one command."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL)
    _, status, ru = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(cmd))
    return wall, ru.ru_utime + ru.ru_stime


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--copies", type=int, default=200)
    ap.add_argument("--points", type=int, default=15500)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--runs", type=int, default=3)
    a = ap.parse_args()
    batch = os.path.join(os.path.abspath(a.build), "quintrel-batch")
    if not os.access(batch, os.X_OK):
        sys.exit("no %s: build first" % batch)
    work = tempfile.mkdtemp(prefix="quintrel-many.")
    try:
        src = os.path.join(work, "in")
        os.mkdir(src)
        data = volume(a.points)
        names = []
        for i in range(1, a.copies + 1):
            name = "q%03d.v2" % i
            with open(os.path.join(src, name), "w", newline="") as f:
                f.write(data)
            names.append(os.path.join("in", name))
        runs = {"batch": [], "cp": []}
        for r in range(a.runs):
            for what in ("batch", "cp"):
                out = os.path.join(work, "out")
                shutil.rmtree(out, ignore_errors=True)
                if what == "batch":
                    cmd = [batch, "-j", str(a.jobs), "-o", "out"] + names
                else:
                    cmd = ["cp", "-r", "in", "out"]
                runs[what].append(timed(cmd, work))
        med = {k: (statistics.median(w for w, _ in v), statistics.median(c for _, c in v))
               for k, v in runs.items()}
        print("%d copies of a %d-byte V2 file (3 channels, %d values a block), -j %d, "
              "median of %d" % (a.copies, len(data), a.points, a.jobs, a.runs))
        for k in ("batch", "cp"):
            print("%-6s wall %7.3f s   cpu %7.3f s" % (k, med[k][0], med[k][1]))
        print("ratio  wall %6.2fx    cpu %6.2fx"
              % (med["batch"][0] / med["cp"][0], med["batch"][1] / med["cp"][1]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
