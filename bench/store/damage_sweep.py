#!/usr/bin/env python3
"""Converts randomly damaged copies of a generated store and checks that no
damage changes the output in silence.

A store is generated (pellitrane-gen, mails only, some attachments) and
converted to one EML file per mail: the clean output. Then each copy gets
damage of one of several sizes at a random place of one random page (bytes
set to random values, or a run of them), and is converted and checked with
`pellitrane check`. A copy passes when its output is the clean one, or when
the conversion exits with 1 and its problems report names every document
whose file changed or is missing (by its note ID, or the whole folder or
database when that could not be read). `pellitrane check` must call every
copy whose output changed damaged.

    bench/store/damage_sweep.py --bin build/bin --copies 200

prints one line per failing copy (kept under --keep DIR) and the counts; it
exits with 1 when a copy failed.
"""

import argparse
import csv
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# Bytes changed in one copy: single bytes, a few scattered in a page, runs.
DAMAGE_SIZES = [1, 2, 8, 64, 1024, 16384]
KEY = re.compile(r"#(\d+)\[")
# MIME boundaries are made anew for each message written.
BOUNDARY = re.compile(rb"__=_Part_Boundary_\d+_\d+\.\d+")


def run(args, timeout=120):
    try:
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return 124, "timed out"


def convert(pellitrane, store, work):
    out, logs = os.path.join(work, "out"), os.path.join(work, "logs")
    shutil.rmtree(out, ignore_errors=True)
    shutil.rmtree(logs, ignore_errors=True)
    os.makedirs(out)
    os.makedirs(logs)
    status, text = run([pellitrane, "convert", "-q", "--eml", "--log-dir", logs, "-o", out, store])
    return status, text, out, logs


def output_files(out):
    """Every output file (hidden ones, the run's own records, left out) by its path below the database's folder."""
    files = {}
    for folder, _, names in os.walk(out):
        for name in names:
            if name.startswith("."):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                # Below the database's folder, which is named after the store's file.
                files[os.path.relpath(path, out).split(os.sep, 1)[-1]] = BOUNDARY.sub(b"BOUNDARY", f.read())
    return files


def run_log(logs):
    for name in os.listdir(logs):
        if name.endswith(".txt"):
            with open(os.path.join(logs, name), "rb") as f:
                return f.read().decode("utf-16", "replace").replace("\r", "")
    return ""


def note_ids_by_key(log):
    """The note ID of each generated document, by the number its subject carries ("#7")."""
    ids, note = {}, None
    for line in log.split("\n"):
        if line.startswith("Item ID:"):
            note = int(line.split("\t")[-1])
        elif line.startswith("Processing email:") and note is not None:
            match = KEY.search(line)
            if match:
                ids[match.group(1)] = note
    return ids


def problem_rows(logs):
    for name in os.listdir(logs):
        if name.endswith("_problems.csv"):
            with open(os.path.join(logs, name), encoding="utf-8", errors="replace", newline="") as f:
                return list(csv.DictReader(f))
    return []


def plain(name):
    """A folder's name without what making it a file name may change (a Notes name "A: B" is the folder "A  B")."""
    return "".join(c for c in name if c.isalnum())


def entry_index(path):
    """The folder and the entry number an output file's name ends with ("Inbox", "7" for "Inbox/Subject[a@b]7.eml")."""
    folder, _, name = path.rpartition(os.sep)
    match = re.search(r"(\d+)\.eml$", name)
    return (folder, match.group(1)) if match else None


def note_of(path, ids, clean_notes):
    """The note an output file came from: by the number in its subject, else by its folder and entry."""
    match = KEY.search(path.rpartition(os.sep)[2])
    if match and match.group(1) in ids:
        return ids[match.group(1)]
    return clean_notes.get(entry_index(path))


def unnamed_changes(changed, rows, ids, clean_notes):
    """The changed files whose document, folder or database the problems report does not name."""
    if any(not row.get("Folder") and not row.get("Note ID") for row in rows):
        return []  # the database could not be read
    folders = {plain(row["Folder"]) for row in rows if not row.get("Note ID")}
    notes = {row["Note ID"] for row in rows if row.get("Note ID")}
    unnamed = []
    for path in changed:
        if plain(path.partition(os.sep)[0]) in folders:
            continue
        note = note_of(path, ids, clean_notes)
        if note is None or str(note) not in notes:
            unnamed.append(path)
    return unnamed


def damage(clean, copy, rng, size, page_size):
    data = bytearray(clean)
    page = rng.randrange(len(data) // page_size)
    start = page * page_size
    if size <= 8:
        for _ in range(size):
            data[start + rng.randrange(page_size)] = rng.randrange(256)
    else:
        at = start + rng.randrange(page_size - size + 1)
        data[at:at + size] = bytes(rng.randrange(256) for _ in range(size))
    with open(copy, "wb") as f:
        f.write(data)
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="folder of pellitrane and pellitrane-gen")
    parser.add_argument("--copies", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--documents", type=int, default=30)
    parser.add_argument("--keep", help="folder for the copies that fail")
    args = parser.parse_args()
    pellitrane = os.path.join(args.bin, "pellitrane")
    generator = os.path.join(args.bin, "pellitrane-gen")
    rng = random.Random(args.seed)

    with tempfile.TemporaryDirectory(prefix="damage-sweep-") as work:
        description, store = os.path.join(work, "store.json"), os.path.join(work, "clean.nsf")
        subprocess.run([generator, "--documents", str(args.documents), "--seed", str(args.seed), "--mail-only",
                        "--small-attachments", "30", "--folders", "2", "-o", description], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([pellitrane, "mkdb", description, store], check=True, stdout=subprocess.DEVNULL)
        status, text, out, logs = convert(pellitrane, store, work)
        if status != 0:
            sys.exit("the clean store does not convert: " + text)
        clean_files = output_files(out)
        ids = note_ids_by_key(run_log(logs))
        clean_notes = {entry_index(p): note_of(p, ids, {}) for p in clean_files}
        with open(store, "rb") as f:
            clean = f.read()
        page_size = int.from_bytes(clean[16:18], "big") or 65536

        counts = {"same output": 0, "same output, exit 1": 0, "changed, every change named": 0, "failed": 0}
        check_found = 0
        by_size = {size: 0 for size in DAMAGE_SIZES}
        copy = os.path.join(work, "copy.nsf")
        for number in range(args.copies):
            size = DAMAGE_SIZES[number % len(DAMAGE_SIZES)]
            by_size[size] += 1
            page = damage(clean, copy, rng, size, page_size)
            status, text, out, logs = convert(pellitrane, copy, work)
            files = output_files(out)
            changed = sorted(p for p in clean_files if files.get(p) != clean_files[p])
            extra = sorted(p for p in files if p not in clean_files)
            check_status, check_text = run([pellitrane, "check", copy])
            problem = None
            if status not in (0, 1):
                problem = "convert exited with %d: %s" % (status, text[-300:])
            elif not changed and not extra:
                counts["same output" if status == 0 else "same output, exit 1"] += 1
            elif status != 1:
                problem = "output changed with exit 0: %s" % (changed + extra)[:5]
            else:
                unnamed = unnamed_changes(changed + extra, problem_rows(logs), ids, clean_notes)
                if unnamed:
                    problem = "changed without a problem naming it: %s" % unnamed[:5]
                else:
                    counts["changed, every change named"] += 1
            if (changed or extra) and check_status == 1:
                check_found += 1
            elif (changed or extra) and not problem:
                problem = "check exited with %d for a copy whose output changed: %s" % (check_status, check_text[-300:])
            if problem:
                counts["failed"] += 1
                print("copy %d (%d bytes in page %d): %s" % (number, size, page + 1, problem))
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    shutil.copy(copy, os.path.join(args.keep, "copy-%d.nsf" % number))

        print("%d copies of a %d-byte store (%d documents), damage sizes %s" %
              (args.copies, len(clean), args.documents,
               ", ".join("%d bytes: %d" % (s, n) for s, n in by_size.items())))
        for name, n in counts.items():
            print("  %s: %d" % (name, n))
        print("  output changed and pellitrane check called the copy damaged: %d" % check_found)
        return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
