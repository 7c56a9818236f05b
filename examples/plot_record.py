#!/usr/bin/env python3
"""Reads a volume file with the quintrel module and plots its channels.

  python3 examples/plot_record.py [FILE] [--save plot.png]

Without FILE it reads the bundled examples/quake_v2.v2. V1 and V2 records get a panel
per kind (acceleration, velocity, displacement) with a line per channel; V3 spectra a
panel per spectrum kind over the periods. Without matplotlib it prints each channel's
largest value instead.
"""
import argparse
import pathlib

import numpy as np

import quintrel

HERE = pathlib.Path(__file__).resolve().parent
NAMES = {"acc": "acceleration", "vel": "velocity", "dis": "displacement",
         "sa": "Sa", "sv": "Sv", "sd": "Sd", "psv": "PSV"}


def panels(record):
    """(title, [(label, x, y)]) for each kind the record holds."""
    kinds = ("sa", "sv", "sd", "psv") if record.volume == 3 else ("acc", "vel", "dis")
    for kind in kinds:
        lines = []
        for ch in record.channels:
            values = getattr(ch, kind)
            if values is None:
                continue
            unit = ch.units.get(kind, "")
            if record.volume == 3:
                for d, damping in enumerate(ch.dampings):
                    lines.append((f"ch {ch.station_channel} {damping:g}", ch.periods, values[d]))
            else:
                lines.append((f"ch {ch.station_channel} {unit}".strip(), ch.time_of(kind), values))
        if lines:
            yield NAMES[kind], lines


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("file", nargs="?", default=str(HERE / "quake_v2.v2"))
    p.add_argument("--save", help="write the figure to this file instead of showing it")
    a = p.parse_args()
    record = quintrel.read(a.file)
    print(f"{record.file}: V{record.volume}, {len(record.channels)} channels; {record.event}")
    try:
        import matplotlib
        if a.save:
            matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        for title, lines in panels(record):
            for label, _, y in lines:
                print(f"  {title:12} {label:16} largest {np.nanmax(np.abs(y)):.4g}")
        return
    shown = list(panels(record))
    fig, axes = plt.subplots(len(shown), 1, squeeze=False, figsize=(9, 2.6 * len(shown)))
    for ax, (title, lines) in zip(axes[:, 0], shown):
        for label, x, y in lines:
            ax.plot(x, y, linewidth=0.7, label=label)
        ax.set_title(title)
        ax.set_xscale("log" if record.volume == 3 else "linear")
        ax.legend(fontsize="small")
    axes[-1, 0].set_xlabel("period (s)" if record.volume == 3 else "time (s)")
    fig.suptitle(record.event)
    fig.tight_layout()
    if a.save:
        fig.savefig(a.save)
    else:
        plt.show()


if __name__ == "__main__":
    main()
