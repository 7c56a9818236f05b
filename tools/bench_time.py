#!/usr/bin/env python3
"""Times conversions of volume files against a plain copy of the same files.

For each input the conversion and a `cp` of the input run alternately, each the
given number of times, in the input's own folder (so both find the file in the
page cache alike); the medians give the input rate and the ratio to the copy.
Peak resident memory comes from /usr/bin/time -v when it is there, otherwise from
the kernel's resource usage of each timed run. Every conversion must end with
status 0 and leave its column or pair files complete, or the benchmark fails.

  bench_time.py QUINTREL FOLDER FILE... [--runs 5]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time


def timed(cmd, cwd):
    """Runs cmd; returns (seconds, exit status, peak resident memory in KiB)."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    # ru_maxrss is in KiB on Linux and in bytes on macOS
    rss = usage.ru_maxrss // 1024 if sys.platform == 'darwin' else usage.ru_maxrss
    return seconds, p.returncode, rss


def peak_with_time_v(cmd, cwd):
    """Peak resident memory in KiB as /usr/bin/time -v reports it, or None."""
    if not os.access('/usr/bin/time', os.X_OK):
        return None
    r = subprocess.run(['/usr/bin/time', '-v'] + cmd, cwd=cwd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    m = re.search(r'Maximum resident set size \(kbytes\): (\d+)', r.stderr)
    return int(m.group(1)) if m else None


def count_lines(path):
    with open(path, 'rb') as f:
        return sum(chunk.count(b'\n') for chunk in iter(lambda: f.read(1 << 20), b''))


def check_outputs(folder, name):
    """The rows of every output file, checked equal; fails when none was written."""
    stem = name.split('.')[0]
    outs = sorted(f for f in os.listdir(folder)
                  if f.startswith(stem + '.') and f != name and not f.endswith('.copy'))
    if not outs:
        raise SystemExit('bench: %s gave no output file' % name)
    rows = {f: count_lines(os.path.join(folder, f)) - 1 for f in outs}
    if len(set(rows.values())) != 1:
        raise SystemExit('bench: %s: output files of unequal length: %s' % (name, rows))
    left = [f for f in os.listdir(folder) if re.fullmatch(r'._chn\.\d\d\d', f, re.I)]
    if left:
        raise SystemExit('bench: %s left temporary files behind' % name)
    return len(outs), rows[outs[0]]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('quintrel')
    ap.add_argument('folder')
    ap.add_argument('files', nargs='+')
    ap.add_argument('--runs', type=int, default=5)
    args = ap.parse_args()
    exe = os.path.abspath(args.quintrel)

    print('%-12s %8s %8s %8s %8s %7s %9s  %s' % ('input', 'MB', 'conv s', 'MB/s', 'cp s',
                                                 'x cp', 'peak MiB', 'output'))
    for name in args.files:
        folder = os.path.join(args.folder, name.replace('.', '_'))
        os.makedirs(folder, exist_ok=True)
        shutil.move(os.path.join(args.folder, name), os.path.join(folder, name))
        mb = os.path.getsize(os.path.join(folder, name)) / 1e6
        conv, copy, peaks = [], [], []
        for _ in range(args.runs):
            s, rc, _ = timed(['cp', name, name + '.copy'], folder)
            if rc != 0:
                raise SystemExit('bench: cp failed')
            copy.append(s)
            os.remove(os.path.join(folder, name + '.copy'))
            s, rc, rss = timed([exe, name, 'overwrite'], folder)
            if rc != 0:
                raise SystemExit('bench: quintrel %s ended with status %d' % (name, rc))
            conv.append(s)
            peaks.append(rss)
        nfiles, rows = check_outputs(folder, name)
        peak = peak_with_time_v([exe, name, 'overwrite'], folder) or max(peaks)
        c, k = statistics.median(conv), statistics.median(copy)
        print('%-12s %8.1f %8.3f %8.1f %8.3f %7.1f %9.1f  %d files of %d rows' % (
            name, mb, c, mb / c, k, c / k, peak / 1024, nfiles, rows))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
