"""Runs of `pellitrane` for the tests that read its output back in Python:
a run with its two streams captured, a quiet conversion with its own log
folder, and the files a conversion left below a folder."""

import os
import subprocess


def run(pellitrane, *args):
    return subprocess.run([pellitrane, *args], capture_output=True, text=True)


def convert(pellitrane, store, out, *options):
    """`pellitrane convert -q OPTIONS` of `store` into `out`, its log in
    `out`-log (both made when missing)."""
    log = out + "-log"
    os.makedirs(out, exist_ok=True)
    os.makedirs(log, exist_ok=True)
    return run(pellitrane, "convert", "-q", *options, "-o", out, "--log-dir", log, store)


def files_below(folder):
    """The output files below `folder`, relative and sorted, without the
    run's own marker, owner and lock files."""
    return sorted(os.path.relpath(os.path.join(root, name), folder)
                  for root, _, names in os.walk(folder) for name in names
                  if not name.startswith(".pellitrane") and name != "PELLITRANEv1.lock")
