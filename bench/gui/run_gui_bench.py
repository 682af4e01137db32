#!/usr/bin/python3
"""The windows beside the command line, measured in one run.

1. A conversion of a generated database of 20,000 documents, started from
   the windows (bench-gui export, offscreen) and by `pellitrane convert`, the
   two taking turns three times; it prints the best time of each and their
   ratio (goal: the windows at most 1.25 times the command line).
2. A preview of a database of 20,000 folders (scan and tree), and the
   listing of a folder of 20,000 documents (goal: each under one second).

    run_gui_bench.py [--bin-dir build/bin] [--work-dir DIR] [--documents N]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


def timed_convert(bins, store, out, logs):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    start = time.monotonic()
    subprocess.run([os.path.join(bins, "pellitrane"), "convert", "-q", "-o", out, "--log-dir", logs, store],
                   check=False, capture_output=True)
    return time.monotonic() - start


def timed_window_export(bins, store, out):
    """The seconds and what bench-gui says of the run (rows, paints)."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    start = time.monotonic()
    said = run([os.path.join(bins, "bench-gui"), "export", store, out]).stdout.strip()
    return time.monotonic() - start, said


def folders_description(count):
    documents = [{"key": "m", "form": "Memo", "items": {"Subject": "one"}}]
    views = [{"name": f"Folder {i:05d}", "folder": True, "entries": ["m"]} for i in range(count)]
    return {"documents": documents, "views": views}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin-dir", default=os.path.join(os.path.dirname(__file__), "../../build/bin"))
    parser.add_argument("--work-dir")
    parser.add_argument("--documents", type=int, default=20000)
    args = parser.parse_args()
    bins = os.path.abspath(args.bin_dir)
    work = args.work_dir or tempfile.mkdtemp(prefix="pellitrane-gui-bench-")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    logs = os.path.join(work, "logs")
    os.makedirs(logs, exist_ok=True)

    description = os.path.join(work, "mail.json")
    store = os.path.join(work, "mail.nsf")
    run([os.path.join(bins, "pellitrane-gen"), "--documents", str(args.documents), "--mail-only",
         "--seed", "7", "-o", description])
    run([os.path.join(bins, "pellitrane"), "mkdb", description, store])

    cli, windows = [], []
    for _ in range(3):
        cli.append(timed_convert(bins, store, os.path.join(work, "cli"), logs))
        windows.append(timed_window_export(bins, store, os.path.join(work, "gui")))
    best_cli, (best_windows, said) = min(cli), min(windows)
    print(f"conversion of {args.documents} documents: command line {best_cli:.2f} s, "
          f"windows {best_windows:.2f} s, ratio {best_windows / best_cli:.2f} (goal at most 1.25)")
    print(f"  windows' best run: {said}")

    folders = os.path.join(work, "folders.json")
    with open(folders, "w", encoding="utf-8") as f:
        json.dump(folders_description(20000), f)
    folders_store = os.path.join(work, "folders.nsf")
    run([os.path.join(bins, "pellitrane"), "mkdb", folders, folders_store])
    print("20,000 folders: " + run([os.path.join(bins, "bench-gui"), "preview", folders_store, "Folder 00000"],
                                   env=env).stdout.replace("\n", "; "))

    # The generated database's ($All) holds every document.
    print(f"{args.documents} documents: " +
          run([os.path.join(bins, "bench-gui"), "preview", store, "($All)"], env=env).stdout.replace("\n", "; "))
    if not args.work_dir:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
