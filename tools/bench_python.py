#!/usr/bin/env python3
"""Times quintrel.read() against the command-line conversion and numpy.loadtxt.

1. A 50-channel file of 99,999 values per block (V2): read() into arrays, and the
   program converting the same file, both on one processor (the first one this
   process may use); the medians and their ratio (goal: at most 1.5). Memory: what
   the process holds after the reading, less the arrays, from /proc/self/statm
   (goal: a few MiB).
2. A real-shaped V2 file of about 1.4 MB, 3 channels: read() (goal: under 10 ms)
   against numpy.loadtxt of the three column files the program writes (goal: read()
   at least 5 times faster).

Run with Debian's interpreter and the module on its path, e.g.

  PYTHONPATH=build/python /usr/bin/python3 tools/bench_python.py build/quintrel [--runs 5]
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import quintrel

TOOLS = pathlib.Path(__file__).resolve().parent


def make(kind, path, channels, points):
    subprocess.run([sys.executable, str(TOOLS / "make_volume.py"), kind, str(path),
                    "--channels", str(channels), "--points", str(points), "--dt", "0.01"],
                   check=True)


def median_time(action, runs):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        action()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def convert(program, folder, name, cpu):
    subprocess.run(["taskset", "-c", str(cpu), program, name, "overwrite"], cwd=folder,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("program", help="the quintrel program")
    p.add_argument("--runs", type=int, default=5)
    a = p.parse_args()
    program = str(pathlib.Path(a.program).resolve())
    cpu = min(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        big = folder / "big.v2"
        make("v2", big, 50, 99999)
        size = big.stat().st_size / 1e6
        base = resident_bytes()
        record = quintrel.read(big)
        held = resident_bytes() - base
        arrays = sum(getattr(ch, k).nbytes for ch in record.channels
                     for k in ("acc", "vel", "dis", "time"))
        del record
        t_read = median_time(lambda: quintrel.read(big), a.runs)
        t_convert = median_time(lambda: convert(program, folder, big.name, cpu), a.runs)
        print(f"50 x 99,999 V2 ({size:.0f} MB), one processor: read() {t_read:.2f} s, "
              f"conversion {t_convert:.2f} s, ratio {t_read / t_convert:.2f} (goal <= 1.5)")
        print(f"  held after read(): {held / 2**20:.0f} MiB, of which arrays "
              f"{arrays / 2**20:.0f} MiB; the rest {(held - arrays) / 2**20:.1f} MiB")

        small = folder / "small.v2"
        make("v2", small, 3, 13000)
        size = small.stat().st_size / 1e6
        convert(program, folder, small.name, cpu)
        t_small = median_time(lambda: quintrel.read(small), max(a.runs, 20))
        columns = [folder / f"small.{k}" for k in ("acc", "vel", "dis")]
        t_loadtxt = median_time(lambda: [np.loadtxt(c, skiprows=1) for c in columns], a.runs)
        print(f"3-channel V2 ({size:.1f} MB): read() {t_small * 1e3:.1f} ms (goal < 10), "
              f"numpy.loadtxt of its column files {t_loadtxt * 1e3:.0f} ms, "
              f"{t_loadtxt / t_small:.1f}x (goal >= 5)")


if __name__ == "__main__":
    main()
