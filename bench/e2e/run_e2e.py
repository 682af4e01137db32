#!/usr/bin/python3
"""End-to-end benchmark of `pellitrane convert`, and the nothing-lost check
on many randomised databases.

For each case it generates a description (pellitrane-gen), builds the store
(pellitrane mkdb, not timed), runs `pellitrane convert -q` under
/usr/bin/time -v, and prints documents per second, output MB/s and peak
memory. Right after it writes the same number of bytes with dd into the same
folder (conv=fdatasync) and prints that raw write speed and the ratio. The
conversion's own time is taken until its output is on disk (the run, then
`sync -f` on the output folder), so that both sides pay for the disk. Every
case ends with the nothing-lost check of check_nothing_lost.py.

    run_e2e.py [--bin-dir DIR] [--work-dir DIR] CASE...
    run_e2e.py --seeds 200 [--documents 120]

Cases: attach (10,000 mails, 10 % with a 1 to 5 MB attachment), small
(20,000 small mails), memory (the default mix at 1,000 and 10,000
documents), peer (5,000 small mails and 500 mails with attachments, each
beside python_peer.py, the same MBOX written with Python's email and
mailbox), parallel (four databases of 5,000 documents converted with -j 1
and with -j 2 in turns, with the ratio of their times, and their outputs
and logs compared), custom (--gen-args passed to pellitrane-gen). With
--baseline-bin-dir every case is also converted by another build, the two
taking turns, and the ratio printed (before and after a change). When the
build has bench-floor, each case also prints the conversion's CPU time as a
multiple of that bare scan of the same store writing as many bytes.
"""

import argparse
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_nothing_lost  # noqa: E402

MB = 1_000_000

CASES = {
    "attach": [["--documents", "10000", "--mail-only", "--small-attachments", "0",
                "--large-attachments", "10", "--large-min-mb", "1", "--large-max-mb", "5", "--seed", "1"]],
    "small": [["--documents", "20000", "--mail-only", "--small-attachments", "0", "--large-mails", "0",
               "--plain", "--seed", "2"]],
    "memory": [["--documents", "1000", "--seed", "3"], ["--documents", "10000", "--seed", "3"]],
    # Beside the Python email + mailbox peer: small mails, then mails that
    # each carry an attachment.
    "peer": [["--documents", "5000", "--mail-only", "--small-attachments", "0", "--large-mails", "0",
              "--plain", "--seed", "4"],
             ["--documents", "500", "--mail-only", "--small-attachments", "0", "--large-attachments", "100",
              "--large-min-mb", "0.2", "--large-max-mb", "1", "--plain", "--seed", "5"]],
}


def default_bin_dir():
    if os.environ.get("PELLITRANE_BIN_DIR"):
        return os.environ["PELLITRANE_BIN_DIR"]
    root = os.path.dirname(os.path.dirname(HERE))
    return os.path.join(root, "build", "bin")


def run(command, **kwargs):
    return subprocess.run(command, check=False, **kwargs)


def tree_bytes(path):
    total = 0
    for folder, _, files in os.walk(path):
        for name in files:
            total += os.path.getsize(os.path.join(folder, name))
    return total


def largest_document_attachments(description):
    largest = 0
    for document in description.get("documents", []):
        size = 0
        for attachment in document.get("attachments", []):
            if "size" in attachment:
                size += attachment["size"]
            elif "text" in attachment:
                size += len(attachment["text"].encode())
            elif "base64" in attachment:
                size += len(attachment["base64"]) * 3 // 4
        largest = max(largest, size)
    return largest


def raw_write_speed(folder, size):
    """Seconds dd takes to write `size` bytes (at least 64 MB) into `folder`
    and to flush them, and the bytes written."""
    block = 4 * 1024 * 1024
    count = max(16, math.ceil(size / block))
    target = os.path.join(folder, "dd-raw-write.bin")
    start = time.monotonic()
    result = run(["dd", "if=/dev/zero", f"of={target}", f"bs={block}", f"count={count}", "conv=fdatasync"],
                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    os.remove(target)
    if result.returncode != 0:
        raise RuntimeError("dd failed: " + result.stderr.decode(errors="replace"))
    return seconds, count * block


class Case:
    def __init__(self, bins, work, gen_args, label):
        self.bins = bins
        self.work = work
        self.gen_args = gen_args
        self.label = label

    def prepare(self):
        os.makedirs(self.work, exist_ok=True)
        self.description = os.path.join(self.work, "description.json")
        self.store = os.path.join(self.work, "store.nsf")
        self.output = os.path.join(self.work, "out")
        self.logs = os.path.join(self.work, "logs")
        gen = run([os.path.join(self.bins, "pellitrane-gen"), *self.gen_args, "-o", self.description])
        if gen.returncode != 0:
            raise RuntimeError(f"pellitrane-gen {' '.join(self.gen_args)} failed")
        mkdb = run([os.path.join(self.bins, "pellitrane"), "mkdb", self.description, self.store],
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if mkdb.returncode != 0:
            raise RuntimeError("mkdb failed: " + mkdb.stderr.decode(errors="replace"))

    def convert(self, timed=True, eml=False, bins=None):
        for folder in (self.output, self.logs):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
        command = [os.path.join(bins or self.bins, "pellitrane"), "convert", "-q", "--log-dir", self.logs,
                   "-o", self.output, self.store]
        if eml:
            command.insert(2, "--eml")
        time_file = os.path.join(self.work, "time.txt")
        if timed:
            command = ["/usr/bin/time", "-v", "-o", time_file] + command
        run(["sync", "-f", self.work])
        start = time.monotonic()
        result = run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        run_seconds = time.monotonic() - start
        run(["sync", "-f", self.output])
        self.seconds = time.monotonic() - start
        self.run_seconds = run_seconds
        self.exit_status = result.returncode
        if result.returncode not in (0, 1):
            raise RuntimeError(f"convert exited {result.returncode}: "
                               + result.stderr.decode(errors="replace"))
        self.peak_kb = None
        self.cpu_seconds = None
        if timed:
            with open(time_file) as f:
                text = f.read()
            m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
            self.peak_kb = int(m.group(1)) if m else None
            user = re.search(r"User time \(seconds\): ([\d.]+)", text)
            system = re.search(r"System time \(seconds\): ([\d.]+)", text)
            if user and system:
                self.cpu_seconds = float(user.group(1)) + float(system.group(1))

    def check(self, eml=False):
        logs = [os.path.join(self.logs, name) for name in os.listdir(self.logs)
                if name.endswith(".txt")]
        if len(logs) != 1:
            return [f"expected one run log, found {len(logs)}"], {}
        database_dir = os.path.join(self.output, os.path.basename(self.store))
        return check_nothing_lost.check(self.description, database_dir, logs[0], eml=eml)


def floor_scan(case, out_bytes):
    """Wall and CPU seconds of bench-floor on the case's store: every row the
    conversion reads, scanned bare, and `out_bytes` written (then synced, as
    the conversion's output is); None when this build has no bench-floor."""
    program = os.path.join(case.bins, "bench-floor")
    if not os.access(program, os.X_OK):
        return None
    target = os.path.join(case.work, "floor.out")
    time_file = os.path.join(case.work, "floor-time.txt")
    run(["sync", "-f", case.work])
    start = time.monotonic()
    result = run(["/usr/bin/time", "-v", "-o", time_file, program, case.store, target, str(out_bytes)],
                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    run(["sync", "-f", case.work])
    wall = time.monotonic() - start
    os.remove(target)
    if result.returncode != 0:
        raise RuntimeError("bench-floor failed: " + result.stderr.decode(errors="replace"))
    with open(time_file) as f:
        text = f.read()
    user = re.search(r"User time \(seconds\): ([\d.]+)", text)
    system = re.search(r"System time \(seconds\): ([\d.]+)", text)
    return wall, float(user.group(1)) + float(system.group(1))


def compare_with_baseline(case, baseline_bins, label, rounds=2):
    """Converts the case's store with this build and with the baseline build
    in turns (`rounds` times each), with a dd of the output's size after
    each pair, and prints the best time of each side, their ratio, and each
    side's output MB/s over dd's best. The first conversion of a new store
    writes into space the disk has never held, as the dd beside it does;
    these rounds write where earlier output was, all three alike."""
    sides = {"this build": case.bins, "baseline": baseline_bins}
    best = {name: (float("inf"), float("inf")) for name in sides}
    best_dd = float("inf")
    best_floor = float("inf")
    for _ in range(rounds):
        for name, bins in sides.items():
            case.convert(bins=bins)
            wall, cpu = best[name]
            best[name] = (min(wall, case.seconds), min(cpu, case.cpu_seconds or float("inf")))
        out_bytes = tree_bytes(case.output)
        dd_seconds, dd_bytes = raw_write_speed(case.work, out_bytes)
        best_dd = min(best_dd, dd_seconds / dd_bytes * out_bytes)
        floor = floor_scan(case, out_bytes)
        if floor:
            best_floor = min(best_floor, floor[1])
    (new_wall, new_cpu), (old_wall, old_cpu) = best["this build"], best["baseline"]
    print(f"[{label}] baseline {old_wall:.2f} s ({old_cpu:.2f} s CPU), this build {new_wall:.2f} s "
          f"({new_cpu:.2f} s CPU): {old_wall / new_wall:.2f}x wall, {old_cpu / new_cpu:.2f}x CPU", flush=True)
    print(f"[{label}] in turns with dd, best of {rounds}: this build {best_dd / new_wall:.2f} of dd, "
          f"baseline {best_dd / old_wall:.2f} of dd (dd {out_bytes / MB / best_dd:.1f} MB/s)", flush=True)
    if best_floor != float("inf"):
        print(f"[{label}] CPU over the floor scan's best ({best_floor:.2f} s): this build "
              f"{new_cpu / best_floor:.2f}x, baseline {old_cpu / best_floor:.2f}x", flush=True)


def python_peer(case, label):
    """Runs the Python email + mailbox peer on the case's description and
    prints its time beside the conversion's (both in one run)."""
    peer_out = os.path.join(case.work, "peer")
    shutil.rmtree(peer_out, ignore_errors=True)
    result = run(["/usr/bin/python3", os.path.join(HERE, "python_peer.py"), case.description, peer_out],
                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    shutil.rmtree(peer_out, ignore_errors=True)
    if result.returncode != 0:
        raise RuntimeError("python peer failed: " + result.stderr.decode(errors="replace"))
    m = re.search(r"messages (\d+) seconds ([\d.]+) cpu ([\d.]+)", result.stdout.decode())
    messages, wall, cpu = int(m.group(1)), float(m.group(2)), float(m.group(3))
    # The peer builds its messages before it writes; pellitrane pays for
    # reading the store too, so its side is the whole conversion.
    case.convert()
    print(f"[{label}] python email+mailbox: {messages} messages in {wall:.2f} s ({cpu:.2f} s CPU); "
          f"pellitrane {case.run_seconds:.2f} s ({case.cpu_seconds:.2f} s CPU): "
          f"{wall / case.run_seconds:.1f}x wall, {cpu / case.cpu_seconds:.1f}x CPU", flush=True)


def benchmark(bins, work_root, gen_args, label, baseline_bins=None, rounds=2):
    case = Case(bins, os.path.join(work_root, label), gen_args, label)
    t0 = time.monotonic()
    case.prepare()
    with open(case.description, encoding="utf-8") as f:
        description = json.load(f)
    documents = len(description["documents"])
    largest = largest_document_attachments(description)
    print(f"[{label}] pellitrane-gen {' '.join(gen_args)}: {documents} documents, store "
          f"{os.path.getsize(case.store) / MB:.0f} MB (built in {time.monotonic() - t0:.1f} s)", flush=True)
    case.convert()
    out_bytes = tree_bytes(case.output)
    dd_seconds, dd_bytes = raw_write_speed(case.work, out_bytes)
    convert_mbs = out_bytes / MB / case.seconds
    raw_mbs = dd_bytes / MB / dd_seconds
    peak_mb = case.peak_kb / 1024 if case.peak_kb else float("nan")
    # A message carries its attachments in base64: 4/3 of their bytes.
    largest_message_mb = largest * 4 / 3 / MB
    print(f"[{label}] convert: {case.seconds:.2f} s with sync ({case.run_seconds:.2f} s without), "
          f"exit {case.exit_status}")
    print(f"[{label}] documents/s: {documents / case.seconds:.0f} "
          f"({documents / case.run_seconds:.0f} before sync)")
    print(f"[{label}] output: {out_bytes / MB:.1f} MB at {convert_mbs:.1f} MB/s; "
          f"raw write (dd, {dd_bytes / MB:.0f} MB, fdatasync): {raw_mbs:.1f} MB/s; ratio {convert_mbs / raw_mbs:.2f}")
    print(f"[{label}] peak memory: {peak_mb:.1f} MiB; largest message ~{largest_message_mb:.1f} MB; "
          f"limit 150 MB + 4 x largest = {150 + 4 * largest_message_mb:.0f} MB")
    floor = floor_scan(case, out_bytes)
    if floor and case.cpu_seconds:
        print(f"[{label}] floor scan (bench-floor): {floor[0]:.2f} s ({floor[1]:.2f} s CPU); "
              f"the conversion's CPU is {case.cpu_seconds / floor[1]:.2f}x the floor's")
    sys.stdout.flush()
    problems, stats = case.check()
    print(f"[{label}] nothing-lost: {'holds' if not problems else 'FAILS'} "
          f"({stats.get('entries', 0)} entries, {stats.get('written', 0)} written, "
          f"{stats.get('on-log-line', 0)} on a log line)")
    for text in problems[:20]:
        print(f"[{label}]   LOST: {text}")
    sys.stdout.flush()
    if label.startswith("peer"):
        python_peer(case, label)
    if baseline_bins:
        compare_with_baseline(case, baseline_bins, label, rounds)
    return {"label": label, "documents": documents, "peak_mb": peak_mb, "ok": not problems,
            "ratio": convert_mbs / raw_mbs}


PARALLEL_DATABASES = 4
PARALLEL_DOCUMENTS = 5000
BOUNDARY = re.compile(rb"__=_Part_Boundary_[0-9]{3}_[0-9]{6}\.[0-9]{6}")
LOG_TIME = re.compile(r"\d+-\d+-\d+(::|-)\d+-\d+-\d+")


def masked_tree(root):
    """Every file below `root` with its bytes, MIME boundaries masked."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = BOUNDARY.sub(b"<boundary>", f.read())
    return files


def masked_log(logs, output):
    """The run log's text with its times and the output folder masked."""
    names = [name for name in os.listdir(logs) if name.endswith(".txt")]
    if len(names) != 1:
        raise RuntimeError(f"expected one run log in {logs}, found {len(names)}")
    with open(os.path.join(logs, names[0]), "rb") as f:
        text = f.read().decode("utf-16")
    return LOG_TIME.sub("<time>", text).replace(output, "<out>")


def parallel_benchmark(bins, work_root, rounds=2):
    """Four databases converted with -j 1 and with -j 2, in turns, in one run;
    the best time of each side and their ratio."""
    work = os.path.join(work_root, "parallel")
    os.makedirs(work, exist_ok=True)
    stores = []
    t0 = time.monotonic()
    for n in range(PARALLEL_DATABASES):
        case = Case(bins, os.path.join(work, f"db{n}"),
                    ["--documents", str(PARALLEL_DOCUMENTS), "--mail-only", "--small-attachments", "0",
                     "--large-mails", "0", "--plain", "--seed", str(10 + n)], f"db{n}")
        case.prepare()
        store = os.path.join(work, f"db{n}.nsf")
        os.replace(case.store, store)
        stores.append(store)
    print(f"[parallel] {PARALLEL_DATABASES} databases of {PARALLEL_DOCUMENTS} documents "
          f"(built in {time.monotonic() - t0:.1f} s)", flush=True)

    def convert(jobs):
        output = os.path.join(work, f"out-j{jobs}")
        logs = os.path.join(work, f"logs-j{jobs}")
        for folder in (output, logs):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
        run(["sync", "-f", work])
        start = time.monotonic()
        result = run([os.path.join(bins, "pellitrane"), "convert", "-q", "-j", str(jobs), "--log-dir", logs,
                      "-o", output, *stores], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        run(["sync", "-f", output])
        seconds = time.monotonic() - start
        if result.returncode not in (0, 1):
            raise RuntimeError(f"convert -j {jobs} exited {result.returncode}: "
                               + result.stderr.decode(errors="replace"))
        return seconds, output, logs

    times = {1: [], 2: []}
    # Both sides take turns, so a change in the machine's load reaches both.
    order = [1, 2, 2, 1] * ((rounds + 1) // 2)
    for jobs in order[:2 * rounds]:
        seconds, output, logs = convert(jobs)
        times[jobs].append(seconds)
        print(f"[parallel] -j {jobs}: {seconds:.2f} s", flush=True)
    best = {jobs: min(values) for jobs, values in times.items()}
    ratio = best[1] / best[2]
    load = open("/proc/loadavg").read().split()[:3]
    print(f"[parallel] best -j 1 {best[1]:.2f} s, -j 2 {best[2]:.2f} s: -j 2 is {ratio:.2f}x faster "
          f"(goal 1.8x; {os.cpu_count()} cores, load {' '.join(load)})")

    same_files = masked_tree(os.path.join(work, "out-j1")) == masked_tree(os.path.join(work, "out-j2"))
    same_log = (masked_log(os.path.join(work, "logs-j1"), os.path.join(work, "out-j1")) ==
                masked_log(os.path.join(work, "logs-j2"), os.path.join(work, "out-j2")))
    print(f"[parallel] outputs {'identical' if same_files else 'DIFFER'} apart from MIME boundaries; "
          f"run logs {'identical' if same_log else 'DIFFER'} apart from times", flush=True)
    return {"label": "parallel", "documents": PARALLEL_DATABASES * PARALLEL_DOCUMENTS,
            "peak_mb": float("nan"), "ok": same_files and same_log, "ratio": ratio}


def seeds_loop(bins, work_root, seeds, documents, first_seed):
    failures = []
    for seed in range(first_seed, first_seed + seeds):
        gen_args = ["--documents", str(documents), "--seed", str(seed), "--faults", "--folders", "5",
                    "--large-mails", "2", "--huge-attachments", "0"]
        case = Case(bins, os.path.join(work_root, "seed"), gen_args, f"seed {seed}")
        shutil.rmtree(case.work, ignore_errors=True)
        case.prepare()
        # Every third database is written one file per mail.
        eml = seed % 3 == 0
        case.convert(timed=False, eml=eml)
        problems, stats = case.check(eml=eml)
        if problems:
            failures.append(seed)
            print(f"seed {seed}{' (--eml)' if eml else ''}: LOST")
            for text in problems[:10]:
                print(f"   {text}")
            keep = os.path.join(work_root, f"failed-seed-{seed}")
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(case.work, keep)
        elif seed % 20 == 0:
            print(f"seed {seed}: ok ({stats['entries']} entries, {stats['on-log-line']} on a log line)",
                  flush=True)
    print(f"nothing-lost check: {seeds - len(failures)} of {seeds} randomised databases hold"
          + (f"; failing seeds {failures}" if failures else ""))
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cases", nargs="*", metavar="CASE", help="attach, small, memory, peer, parallel or custom")
    parser.add_argument("--bin-dir", default=default_bin_dir(), help="where pellitrane and pellitrane-gen are")
    parser.add_argument("--work-dir", help="where stores and output go (default: a temporary folder)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--gen-args", default="", help="pellitrane-gen options of the custom case")
    parser.add_argument("--seeds", type=int, default=0, help="run the nothing-lost check on N randomised databases")
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--documents", type=int, default=120, help="documents per randomised database")
    parser.add_argument("--rounds", type=int, default=2,
                        help="rounds of the parallel case and of the baseline comparison: a busy or uneven "
                        "machine needs more to find each side's best time")
    parser.add_argument("--baseline-bin-dir", help="also convert each case with the pellitrane in DIR, in turns, "
                        "and print the ratio")
    args = parser.parse_args()
    if not args.cases and not args.seeds:
        parser.error("name a case or give --seeds")
    for name in args.cases:
        if name not in CASES and name not in ("custom", "parallel"):
            parser.error(f"unknown case {name}")
    for program in ("pellitrane", "pellitrane-gen"):
        if not os.access(os.path.join(args.bin_dir, program), os.X_OK):
            parser.error(f"no {program} in {args.bin_dir} (build it, or give --bin-dir)")

    work_root = args.work_dir or tempfile.mkdtemp(prefix="pellitrane-e2e-")
    os.makedirs(work_root, exist_ok=True)
    ok = True
    try:
        results = []
        for name in args.cases:
            if name == "custom":
                results.append(benchmark(args.bin_dir, work_root, args.gen_args.split(), "custom",
                                         args.baseline_bin_dir, max(1, args.rounds)))
                continue
            if name == "parallel":
                results.append(parallel_benchmark(args.bin_dir, work_root, max(1, args.rounds)))
                if not args.keep:
                    shutil.rmtree(os.path.join(work_root, "parallel"), ignore_errors=True)
                continue
            for gen_args in CASES[name]:
                label = name if len(CASES[name]) == 1 else f"{name}-{gen_args[1]}"
                results.append(benchmark(args.bin_dir, work_root, gen_args, label, args.baseline_bin_dir,
                                         max(1, args.rounds)))
                if not args.keep:
                    shutil.rmtree(os.path.join(work_root, label), ignore_errors=True)
        memory = [r for r in results if r["label"].startswith("memory-")]
        if len(memory) == 2:
            low, high = memory
            growth = (high["peak_mb"] - low["peak_mb"]) / low["peak_mb"] * 100
            print(f"[memory] peak {low['peak_mb']:.1f} MiB at {low['documents']} documents, "
                  f"{high['peak_mb']:.1f} MiB at {high['documents']}: {growth:+.1f} %")
        ok = all(r["ok"] for r in results)
        if args.seeds:
            ok = seeds_loop(args.bin_dir, work_root, args.seeds, args.documents, args.first_seed) and ok
    finally:
        if not args.keep and not args.work_dir:
            shutil.rmtree(work_root, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
