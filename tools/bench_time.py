#!/usr/bin/env python3
"""Times conversions of volume files against a plain copy of the same files.

For each input the conversion and a `cp` of the input run alternately, each the
given number of times, in the input's own folder (so both find the file in the
page cache alike). Both start from the same state: the copy and the outputs of
the run before are removed before each timed run, outside the timing. The
medians give the input rate and the ratio to the copy. The peak resident memory
comes from one more run under /usr/bin/time (the kernel's figure for a child of
this script would count the script's own memory, which the child starts with).
Every conversion must end with status 0 and leave its column, pair or spectra
files complete and no temporary file behind, or the benchmark fails.

Inputs named KIND-SIZE.EXT ("v2-full.v2", "v2-tenth.v2") are grouped by kind in
a summary: the ratio and peak memory at each size, checked against the goals,
and how far each size's time per megabyte strays from the full size's.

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

# Ratio to cp: the goal and the most that still passes, by kind.
GOALS = {'v1': (2.0, 3.0), 'film': (2.0, 3.0), 'v2': (2.0, 3.0), 'v2mixed': (2.0, 3.0),
         'v3': (5.0, 5.0)}
PEAK_MIB = 8.0
LINEAR = 0.20  # time per MB of every size within 20 % of the full size's
SIZES = ['tenth', 'full', 'tenfold']


def timed(cmd, cwd):
    """Runs cmd; returns (seconds, exit status)."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status = os.waitpid(p.pid, 0)
    return time.perf_counter() - start, os.waitstatus_to_exitcode(status)


def peak_kib(cmd, cwd):
    """Peak resident memory of cmd in KiB, as /usr/bin/time reports it (None without it)."""
    if not os.access('/usr/bin/time', os.X_OK):
        return None
    r = subprocess.run(['/usr/bin/time', '-f', 'peak %M'] + cmd, cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r'peak (\d+)', r.stderr)
    if r.returncode != 0 or not m:
        raise SystemExit('bench: %s under /usr/bin/time ended with status %d' % (cmd, r.returncode))
    return int(m.group(1))


def count_lines(path):
    with open(path, 'rb') as f:
        return sum(chunk.count(b'\n') for chunk in iter(lambda: f.read(1 << 20), b''))


def clear_outputs(folder, name):
    for f in os.listdir(folder):
        if f != name:
            os.remove(os.path.join(folder, f))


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
    left = [f for f in os.listdir(folder)
            if re.fullmatch(r'._chn\.\d\d\d|chn\d\d\dv3\.spc', f, re.I)]
    if left:
        raise SystemExit('bench: %s left temporary files behind: %s' % (name, left[:3]))
    return len(outs), rows[outs[0]]


def measure(exe, folder, name, runs):
    mb = os.path.getsize(os.path.join(folder, name)) / 1e6
    conv, copy = [], []
    for _ in range(runs):
        s, rc = timed(['cp', name, name + '.copy'], folder)
        if rc != 0:
            raise SystemExit('bench: cp failed')
        copy.append(s)
        clear_outputs(folder, name)
        s, rc = timed([exe, name, 'overwrite'], folder)
        if rc != 0:
            raise SystemExit('bench: quintrel %s ended with status %d' % (name, rc))
        conv.append(s)
    nfiles, rows = check_outputs(folder, name)
    clear_outputs(folder, name)
    peak = peak_kib([exe, name, 'overwrite'], folder)
    c, k = statistics.median(conv), statistics.median(copy)
    return {'mb': mb, 'conv': c, 'copy': k, 'ratio': c / k,
            'peak': peak / 1024 if peak is not None else float('nan'),
            'out': '%d files of %d rows' % (nfiles, rows)}


def summary(results):
    kinds = {}
    for name, r in results:
        m = re.fullmatch(r'([a-z0-9]+)-([a-z]+)\..*', name)
        if m:
            kinds.setdefault(m.group(1), {})[m.group(2)] = r
    if not kinds:
        return
    print()
    print('%-8s %-8s %7s %9s %9s  %s' % ('kind', 'size', 'x cp', 'peak MiB', 's/MB', 'verdict'))
    for kind, by_size in kinds.items():
        goal, most = GOALS.get(kind, (None, None))
        ref = by_size.get('full')
        for size in SIZES:
            r = by_size.get(size)
            if not r:
                continue
            notes = []
            if goal is not None:
                notes.append('ratio ' + ('goal met' if r['ratio'] <= goal else
                                         'within %.0fx' % most if r['ratio'] <= most else
                                         'over %.0fx' % most))
            peak = r['peak']
            notes.append('memory ' + ('ok' if peak < PEAK_MIB else 'not measured' if peak != peak
                                      else 'over %.0f MiB' % PEAK_MIB))
            per_mb = r['conv'] / r['mb']
            if ref and size != 'full':
                drift = per_mb / (ref['conv'] / ref['mb']) - 1
                notes.append('s/MB %+.0f%% of full (%s)' % (100 * drift,
                                                            'linear' if abs(drift) <= LINEAR
                                                            else 'not linear'))
            print('%-8s %-8s %7.2f %9.1f %9.5f  %s' % (kind, size, r['ratio'], r['peak'], per_mb,
                                                      ', '.join(notes)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('quintrel')
    ap.add_argument('folder')
    ap.add_argument('files', nargs='+')
    ap.add_argument('--runs', type=int, default=5)
    args = ap.parse_args()
    exe = os.path.abspath(args.quintrel)

    print('%-16s %8s %8s %8s %8s %7s %9s  %s' % ('input', 'MB', 'conv s', 'MB/s', 'cp s',
                                                 'x cp', 'peak MiB', 'output'))
    results = []
    for name in args.files:
        folder = os.path.join(args.folder, name.replace('.', '_'))
        os.makedirs(folder, exist_ok=True)
        shutil.move(os.path.join(args.folder, name), os.path.join(folder, name))
        r = measure(exe, folder, name, args.runs)
        results.append((name, r))
        print('%-16s %8.1f %8.3f %8.1f %8.3f %7.2f %9.1f  %s' % (
            name, r['mb'], r['conv'], r['mb'] / r['conv'], r['copy'], r['ratio'], r['peak'],
            r['out']))
        sys.stdout.flush()
        clear_outputs(folder, name)  # keep the disk for the next case
    summary(results)


if __name__ == '__main__':
    main()
