#!/usr/bin/env python3
"""Writes a valid V1 (digital or film record), V2 or V3 volume file of any size.

The file looks like the real ones: CRLF line ends, upper-case text headers of 81
characters, the integer header in 5-column and the real header in 10-column fields,
and data blocks laid out by their descriptor ("(8f10.3)", "(5e15.7)", ...). The
motion is a synthetic record (a rising and decaying sum of sines), made once per
channel for at most 8192 samples and repeated for longer blocks, so that even
50 channels of 99,999 values are written in seconds. A V3 file holds response
spectra: per channel its headers, dampings, periods, a Fourier block and, for
each damping, the Sd, Sv, Sa, PSV, ttSd, ttSv and ttSa blocks of 100 values.
Standard library only.

  make_volume.py v1 quake.v1 --channels 3 --points 800
  make_volume.py film film.v1 --channels 2 --points 60 --ctrl-z
  make_volume.py v2 big.v2 --channels 50 --points 99999 --veloc-format "(5e15.7)"
  make_volume.py v3 spectra.v3 --channels 50 --dampings 5 --periods 100
"""
import argparse
import math
import re
import sys

CRLF = '\r\n'
CYCLE = 8192  # samples computed per channel; longer blocks repeat them
MAX_COUNT = 99999  # the largest count a 5-column integer header field holds


class Descriptor:
    """A data-format descriptor such as "(8f10.3)" or "(1p5e15.7)"."""

    def __init__(self, text):
        m = re.fullmatch(r'\((?:1p)?(\d+)([fe])(\d+)\.(\d+)\)', text.strip().lower())
        if not m:
            raise SystemExit('make_volume: descriptor not understood: ' + text)
        self.text = text.strip().upper()
        self.per_line, self.kind = int(m.group(1)), m.group(2)
        self.width, self.decimals = int(m.group(3)), int(m.group(4))
        self.scaled = '1P' in self.text

    def field(self, v):
        """v as the descriptor writes it, exactly `width` characters."""
        w, d = self.width, self.decimals
        if self.kind == 'f':
            s = '%.*f' % (d, v)
            limit = 10.0 ** (w - d - 2) - 1  # keep a place for the sign
            if len(s) > w:
                s = '%.*f' % (d, math.copysign(limit, v))
        else:
            s = e_text(v, d, self.scaled)
        if s.startswith('-') and float(s) == 0:
            s = s[1:]
        if len(s) > w:
            raise SystemExit('make_volume: %s is too narrow for %r' % (self.text, v))
        return s.rjust(w)


def e_text(v, d, scaled):
    """v written as 0.dddE+xx (or d.ddddE+xx with a scale factor of 1)."""
    if v == 0:
        return ('%.*fE+00' % (d, 0.0))
    shift = 1 if scaled else 0
    exp = math.floor(math.log10(abs(v))) + 1 - shift
    mant = v / 10.0 ** exp
    if round(abs(mant), d) >= (10 if scaled else 1):
        exp += 1
        mant = v / 10.0 ** exp
    return '%.*fE%+03d' % (d, mant, exp)


class Lcg:
    """A small deterministic random stream, so that every run writes the same file."""

    def __init__(self, seed):
        self.x = (seed * 2654435761 + 12345) & 0xFFFFFFFF

    def next(self):
        self.x = (1664525 * self.x + 1013904223) & 0xFFFFFFFF
        return self.x / 4294967296.0


def motion(n, dt, seed):
    """Acceleration (g), velocity (cm/s) and displacement (cm) of a synthetic record."""
    rnd = Lcg(seed)
    waves = [(0.5 + 9.5 * rnd.next(), 2 * math.pi * rnd.next(), 0.2 + rnd.next())
             for _ in range(6)]
    dur = n * dt
    acc, vel, dis = [], [], []
    v = x = 0.0
    for i in range(n):
        t = i * dt
        rise = min(1.0, t / (0.1 * dur + dt))
        env = rise * math.exp(-3.0 * max(0.0, t - 0.2 * dur) / dur)
        a = env * sum(amp * math.sin(2 * math.pi * f * t + ph) for f, ph, amp in waves) * 0.12
        acc.append(a)
        v = 0.995 * v + a * 981.0 * dt
        x = 0.995 * x + v * dt
        vel.append(v)
        dis.append(x)
    return acc, vel, dis


def blank80(s):
    if len(s) > 80:
        raise SystemExit('make_volume: header line longer than 80: ' + s)
    return s.ljust(80) + ' '


def int_lines(values):
    fields = ['%5d' % v for v in values]
    return [''.join(fields[i:i + 16]).ljust(80) + ' ' for i in range(0, 100, 16)]


def real_lines(values):
    fields = ['%10.3f' % v for v in values]
    return [''.join(fields[i:i + 8]).ljust(80) + ' ' for i in range(0, len(fields), 8)]


def data_lines(fields, n, per_line, shift):
    """n fields taken cyclically from `fields`, starting at `shift`, per_line to a line."""
    out = []
    m = len(fields)
    ring = fields[shift:] + fields[:shift]
    for first in range(0, n, per_line):
        last = min(first + per_line, n)
        a, b = first % m, last % m
        if a < b or b == 0:
            out.append(''.join(ring[a:b or m]))
        else:
            out.append(''.join(ring[a:] + ring[:b]))
    return out


EVENT = 'LAKE ORMOND EARTHQUAKE   JUNE 3, 1991   04:17:52 PDT'
STATION = 'ORMOND DAM, RIGHT ABUTMENT'
ORIENT = ['N00E', 'UP', 'N90E']


def channel_number(args, i):
    return args.first_channel + i * args.channel_step


def text_header(args, vol, chn, i, npts, dt):
    orient = ORIENT[i % 3]
    if vol == 1:
        lines = [
            'UNCORRECTED ACCELEROGRAM DATA'.ljust(62) + 'VOL 1  REC 91-154',
            EVENT + '   ML 5.4   DEPTH 8 KM',
            'EPICENTER 38.104 N, 121.877 W       HYPOCENTER FROM REGIONAL NETWORK',
            'REC 91-154-B      ' + ('FILM ACCELEROGRAPH SN 0412' if args.kind == 'film'
                                    else 'DIGITAL ACCELEROGRAPH SN 5127') + '   3 COMPONENTS',
            'TRIGGER 04:17:55.340 PDT   PRE-EVENT MEMORY 3.00 SEC',
            STATION + '   STA 2207   38.162 N, 121.790 W',
            'CHAN %3d:  %-5s  INSTR PERIOD = 0.042 SEC   DAMPING = 0.61' % (chn, orient),
            ('DIGITIZED FROM FILM, UNEQUAL TIME SPACING, %5d POINTS' % npts if args.kind == 'film'
             else 'RECORD LENGTH %8.3f SEC   %5d SAMPLES   DT = %6.4f SEC' % (npts * dt, npts, dt)),
            'ACCELERATION IN G.   NO INSTRUMENT OR BASELINE CORRECTION APPLIED',
            'SITE GEOLOGY: SANDSTONE, THIN SOIL COVER',
            'TRANSCRIBED 07/11/91 BY FIELD OFFICE',
            '',
            'END OF TEXT HEADER',
        ]
    else:
        lines = [
            'CORRECTED ACCELEROGRAM'.ljust(62) + 'VOLUME 2  STA 2207',
            'CONVERTED FROM DIGITAL RECORD.  INSTRUMENT AND BASELINE CORRECTED.',
            EVENT + '   38.104N 121.877W',
            'MAGNITUDE 5.4 (ML)   DEPTH 8 KM   DISTANCE 9.6 KM',
            'REC 91-154-B        ACCELEROGRAPH SN 5127   RECORD START 04:17:52.3',
            'TRIGGERED ON VERTICAL, THRESHOLD 0.010 G',
            STATION + '   38.162N 121.790W   STA 2207',
            'CHANNEL %d:  %-5s  PEAK ACCEL, VELOC, DISPL IN REAL HEADER' % (chn, orient),
            'ACCELERATION IN CM/SEC/SEC, VELOCITY IN CM/SEC, DISPLACEMENT IN CM',
            'BAND-PASS FILTER  0.10 TO 25.00 HZ   ROLL-OFF 0.05 AND 2.00 HZ',
            'INSTRUMENT CORRECTION APPLIED FROM NOMINAL PERIOD AND DAMPING',
            'BASELINE: LINEAR FIT REMOVED FROM ACCELERATION BEFORE INTEGRATION',
            'VELOCITY AND DISPLACEMENT BY TRAPEZOIDAL INTEGRATION',
            'PROCESSED 08/02/91   REVIEWED 08/19/91',
            '', '', '', '', '', '', '', '', '',
            'COMMENTS: NONE',
            'END OF TEXT HEADER',
        ]
    return [blank80(s) for s in lines]


def int_header(args, vol, chn, film, counts):
    ih = [0] * 101  # counted from 1
    ih[1], ih[2], ih[3], ih[4] = 2207, 1991, chn, args.channels
    ih[5], ih[6], ih[7], ih[8] = 154, 4, 17, 1 if film else 0
    ih[9], ih[13], ih[29], ih[30] = 5127, -999, len(EVENT), len(STATION) - 2
    if vol == 1:
        ih[33] = counts[0]
    else:
        ih[53], ih[64], ih[66] = counts
    return int_lines(ih[1:])


def real_header(vol, dt, peaks):
    n = 50 if vol == 1 else 100
    rh = [0.0] * (n + 1)
    rh[1], rh[2], rh[3], rh[4], rh[5] = 38.162, -121.790, 95.0, 0.042, 0.610
    rh[6], rh[7], rh[8], rh[9], rh[10] = 1.0, 2.5, 3.0, 38.104, -121.877
    rh[11], rh[12], rh[20], rh[21] = 8.0, 5.4, -999.0, 9.6
    if vol == 1:
        rh[13] = dt * 1000.0
        rh[14] = peaks[0]
    else:
        rh[61], rh[74], rh[75] = dt, dt, dt
        rh[63], rh[66], rh[69] = peaks
    return real_lines(rh[1:])


def announce(n, word, dt, unit, d):
    s = '%6d POINTS OF %s DATA AT %6.4f SEC, IN %s.  %s' % (n, word, dt, unit, d.text)
    if len(s) > 80:
        raise SystemExit('make_volume: announcing line longer than 80: ' + s)
    return s


def channel_lines(args, i, descs):
    chn = channel_number(args, i)
    npts = max(1, args.points - i * args.point_step)
    dt = args.dt
    cycle = min(npts, CYCLE)
    acc, vel, dis = motion(cycle, dt, args.seed + chn)
    shift = (7 * i) % cycle
    if args.kind == 'v2':
        acc = [a * 981.0 for a in acc]
    peaks = [max(x, key=abs) for x in (acc, vel, dis)]
    if args.kind == 'film':
        lines = text_header(args, 1, chn, i, npts, dt)
        lines += int_header(args, 1, chn, True, [npts])
        lines += real_header(1, 0.0, peaks)
        rnd = Lcg(chn)
        fields = []
        t = 0.0
        for k in range(npts):
            # film times are irregular; whole thousandths without a decimal point
            fields.append('%7d' % round(t * 1000))
            fields.append('%7d' % round(acc[k % cycle] * 1000))
            t += dt * (0.6 + 0.8 * rnd.next())
        lines += [''.join(fields[j:j + 10]) for j in range(0, len(fields), 10)]
    elif args.kind == 'v1':
        d = descs[0]
        lines = text_header(args, 1, chn, i, npts, dt)
        lines += int_header(args, 1, chn, False, [npts])
        lines += real_header(1, dt, peaks)
        lines.append(announce(npts, 'UNCORRECTED ACCEL', dt, 'G', d))
        lines += data_lines([d.field(a) for a in acc], npts, d.per_line, shift)
    else:
        lines = text_header(args, 2, chn, i, npts, dt)
        lines += int_header(args, 2, chn, False, [npts] * 3)
        lines += real_header(2, dt, peaks)
        for d, word, unit, values in zip(descs, ('ACCEL', 'VELOC', 'DISPL'),
                                         ('CM/SEC2', 'CM/SEC', 'CM'), (acc, vel, dis)):
            lines.append(announce(npts, word, dt, unit, d))
            lines += data_lines([d.field(x) for x in values], npts, d.per_line, shift)
    lines.append('/&')
    return lines


V3_TITLE = 'Data of Sd,Sv,Sa,Pssv,ttSd,ttSv,ttSa :  damping = %5.3f'
V3_FOURIER = 'Data of Fourier amplitude spectra, FS (cm/sec) :'
V3_DAMPINGS = [0.0, 0.02, 0.05, 0.1, 0.2]
V3_BLOCK = 100  # a spectrum block always holds 100 values, whatever nPrds is


def v3_text_header(args, chn, i):
    orient = ORIENT[i % 3]
    lines = [
        'RESPONSE SPECTRA AND FOURIER AMPLITUDES  CORRECTED ACCELEROGRAM  CHN %3d' % chn,
        'ORVA STRONG-MOTION PROGRAM   RECORD 91-154-B          PROCESSED 08/19/91',
        'PROCESSING: FIELD OFFICE DATA CENTRE   SPECTRA PASS 3',
        EVENT + '   ML 5.4',
        'EPICENTER 38.104 N, 121.877 W   H = 8 KM   (NETWORK LOCATION)',
        'INSTR PERIOD=.042 SEC  DAMPING=.610  SENSITIVITY=1.92 CM/G',
        'TRIGGER TIME: 04:17:55.3 PDT  RECORD LENGTH 40.00 SEC',
        STATION + '   STA 2207   38.162 N, 121.790 W',
        'CHAN %3d:  %-5s  RESPONSE SPECTRA FROM CORRECTED ACCELERATION, %3d PERIODS'
        % (chn, orient, args.periods),
        'ACCELEROGRAM BANDPASS FILTERED WITH RAMPS AT .07-.10 AND 23.0-25.0 HZ.',
        'RESPONSE SPECTRA COMPUTED AT %3d PERIODS FOR %d DAMPING VALUE(S).'
        % (args.periods, args.dampings),
        'UNITS:  SD IN CM,  SV AND PSV IN CM/SEC,  SA IN G.',
    ]
    lines += [''] * (28 - len(lines))
    lines += ['FILE %d OF %d    CHN %3d' % (i + 1, args.channels, chn), 'END OF TEXT HEADER']
    return [blank80(s) for s in lines]


def v3_int_header(args, chn):
    ih = [0] * 101  # counted from 1
    ih[1], ih[2], ih[3], ih[4] = 2207, 1991, chn, args.channels
    ih[5], ih[6], ih[7], ih[13] = 154, 4, 17, -999
    ih[29], ih[30] = len(EVENT), len(STATION) - 2
    ih[68], ih[69] = args.periods, args.dampings
    return int_lines(ih[1:])


def v3_periods():
    """100 periods from 0.040 to 15 s, spaced evenly in their logarithm."""
    return [round(0.04 * (15.0 / 0.04) ** (k / (V3_BLOCK - 1)), 3) for k in range(V3_BLOCK)]


def block_lines(texts):
    """100 ten-character texts, 8 to a line (13 lines, the last holding 4)."""
    return [''.join(texts[j:j + 8]) for j in range(0, len(texts), 8)]


def v3_channel_lines(args, i):
    chn = channel_number(args, i)
    rnd = Lcg(args.seed + chn)
    prds = v3_periods()
    lines = v3_text_header(args, chn, i)
    lines += v3_int_header(args, chn)
    lines += real_header(2, args.dt, [0.0, 0.0, 0.0])
    damps = V3_DAMPINGS[:args.dampings]
    lines += real_lines(damps) if damps else [''.ljust(80) + ' ']
    lines += real_lines(prds[:args.periods])
    lines.append(V3_FOURIER)
    lines += block_lines(['%10.4E' % (1.0 + 79.0 * rnd.next()) for _ in prds])
    for d in damps:
        lines.append(V3_TITLE % d)
        # a rough response shape: rising to a plateau near 0.3 s, lower with more damping
        shape = [(0.3 + rnd.next() * 0.1) / (1.0 + abs(math.log(p / 0.3))) / (1.0 + 5.0 * d)
                 for p in prds]
        sa = [s * 2.5 for s in shape]  # in g, below 10
        sd = [a * 981.0 * (p / (2 * math.pi)) ** 2 for a, p in zip(sa, prds)]
        sv = [x * 2 * math.pi / p for x, p in zip(sd, prds)]
        psv = [v * (0.9 + 0.2 * rnd.next()) for v in sv]
        for fmt, values in (('%10.5f', sd), ('%10.4f', sv), ('%10.8f', sa), ('%10.4f', psv)):
            lines += block_lines([fmt % v for v in values])
        for _ in range(3):  # ttSd, ttSv, ttSa: times of the peaks
            lines += block_lines(['%10.3f' % (5.0 + 10.0 * rnd.next()) for _ in prds])
    lines.append('/&')
    return lines


def main(argv):
    p = argparse.ArgumentParser(description='Write a valid V1, V2 or V3 volume file.')
    p.add_argument('kind', choices=['v1', 'film', 'v2', 'v3'],
                   help='v1: V1 digital record; film: V1 film record; v2: V2 record; '
                   'v3: response spectra')
    p.add_argument('output')
    p.add_argument('--channels', type=int, default=3, help='1 to 50 (default 3)')
    p.add_argument('--points', type=int, default=1000,
                   help='values (or pairs) of the first channel, at most %d' % MAX_COUNT)
    p.add_argument('--point-step', type=int, default=0,
                   help='each later channel has this many values fewer (default 0)')
    p.add_argument('--first-channel', type=int, default=1, help='first station channel number')
    p.add_argument('--channel-step', type=int, default=1, help='step between channel numbers')
    p.add_argument('--dt', type=float, default=0.005, help='time step in seconds')
    p.add_argument('--format', default='(8f10.3)', help='V1 digital descriptor')
    p.add_argument('--accel-format', default='(8f10.3)')
    p.add_argument('--veloc-format', default='(5e15.7)')
    p.add_argument('--displ-format', default='(8f10.3)')
    p.add_argument('--dampings', type=int, default=5, help='V3: damping values, 0 to 5')
    p.add_argument('--periods', type=int, default=100, help='V3: periods, 1 to 100')
    p.add_argument('--seed', type=int, default=1)
    p.add_argument('--ctrl-z', action='store_true',
                   help='pad the end with Ctrl-Z bytes to a multiple of 128, as old files are')
    args = p.parse_args(argv)
    if not 1 <= args.channels <= 50:
        p.error('--channels must be 1 to 50')
    if not 1 <= args.points <= MAX_COUNT:
        p.error('--points must be 1 to %d' % MAX_COUNT)
    if not 0 <= args.dampings <= len(V3_DAMPINGS):
        p.error('--dampings must be 0 to %d' % len(V3_DAMPINGS))
    if not 1 <= args.periods <= V3_BLOCK:
        p.error('--periods must be 1 to %d' % V3_BLOCK)
    last = channel_number(args, args.channels - 1)
    if args.first_channel < 0 or last > 999:
        p.error('channel numbers must lie between 0 and 999')
    if args.kind == 'v1':
        descs = [Descriptor(args.format)]
    else:
        descs = [Descriptor(args.accel_format), Descriptor(args.veloc_format),
                 Descriptor(args.displ_format)]
    size = 0
    with open(args.output, 'wb') as out:
        for i in range(args.channels):
            lines = v3_channel_lines(args, i) if args.kind == 'v3' else channel_lines(args, i, descs)
            chunk = (CRLF.join(lines) + CRLF).encode('ascii')
            out.write(chunk)
            size += len(chunk)
        if args.ctrl_z:
            out.write(b'\x1a' * (128 - size % 128))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
