#!/usr/bin/python3
"""A list of 20 databases converted as 3 shares in parallel processes; one
share is stopped with SIGINT in the middle of a database and resumed. Every
database must then be finished exactly once, and the nothing-lost check
must account for every document of every database; `pellitrane report`
must merge the shares' logs into the same totals.

    shards_test.py BIN_DIR SOURCE_DIR WORK_DIR

Exit status 77 (skipped) when pellitrane-gen was not built.
"""
import os
import re
import shutil
import signal
import subprocess
import sys

DATABASES = 20
SHARES = 3


def share_of(path, count):
    """The share --shard gives a path: FNV-1a 64 of its real path's bytes,
    mod count."""
    h = 14695981039346656037
    for byte in os.path.realpath(path).encode():
        h = ((h ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h % count


def read_log(path):
    with open(path, "rb") as f:
        return f.read()[2:].decode("utf-16-le")


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def main():
    bin_dir, source_dir, work = sys.argv[1:4]
    work = os.path.abspath(work)
    program, generator = os.path.join(bin_dir, "pellitrane"), os.path.join(bin_dir, "pellitrane-gen")
    if not os.access(generator, os.X_OK):
        print("pellitrane-gen is not built: skipped")
        return 77
    checker = os.path.join(source_dir, "bench/e2e/check_nothing_lost.py")
    shutil.rmtree(work, ignore_errors=True)
    for folder in ("db", "out", "logs"):
        os.makedirs(os.path.join(work, folder))

    databases = []
    for n in range(1, DATABASES + 1):
        description = os.path.join(work, "db", f"user{n:02}.json")
        store = os.path.join(work, "db", f"user{n:02}.nsf")
        subprocess.run([generator, "-n", "60", "-s", str(n), "-o", description], check=True)
        subprocess.run([program, "mkdb", description, store], check=True, stdout=subprocess.DEVNULL)
        databases.append((store, description))
    file_list = os.path.join(work, "list.txt")
    with open(file_list, "w") as f:
        f.write("\n".join(store for store, _ in databases) + "\n\n")

    shares = {i: [s for s, _ in databases if share_of(s, SHARES) == i] for i in range(SHARES)}
    stopped_share = max(shares, key=lambda i: len(shares[i]))
    if len(shares[stopped_share]) < 2:
        fail(f"the shares are {shares}")

    def convert(share, *extra, **popen):
        return subprocess.Popen([program, "convert", "--files-from", file_list, "--shard",
                                 f"{share}/{SHARES}", "-o", os.path.join(work, "out"),
                                 "--log-dir", os.path.join(work, "logs"), *extra],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **popen)

    # Three processes at once; the largest share is stopped as soon as its
    # second database writes its first document. That share converts one
    # database at a time with every event printed (-v), so its events come
    # as they happen; the others
    # take as many workers as there are cores.
    runs = {share: convert(share, *(["-j", "1", "-v"] if share == stopped_share else []))
            for share in range(SHARES)}
    outputs = {}
    opened = 0
    lines = []
    for line in runs[stopped_share].stdout:
        lines.append(line)
        if line.startswith("Processing NSF File: "):
            opened += 1
        elif opened == 2 and line.startswith("Processing email: "):
            runs[stopped_share].send_signal(signal.SIGINT)
            break
    lines += runs[stopped_share].stdout.readlines()
    outputs[stopped_share] = "".join(lines)
    for share, run in runs.items():
        if share != stopped_share:
            outputs[share] = run.communicate()[0]
        run.wait()
        expected = 130 if share == stopped_share else 0
        if run.returncode != expected:
            fail(f"share {share} ended with {run.returncode}, not {expected}:\n{outputs[share]}")
        if f"Shard {share}/{SHARES}: {len(shares[share])} of {DATABASES} databases" not in outputs[share]:
            fail(f"share {share} did not take the databases FNV-1a gives it:\n{outputs[share]}")
    if "Stopped by the user" not in outputs[stopped_share]:
        fail(outputs[stopped_share])

    # Three runs in the same second share one log folder: each its own log.
    logs = sorted(os.path.join(work, "logs", name) for name in os.listdir(os.path.join(work, "logs"))
                  if name.endswith(".txt"))
    if len(logs) != SHARES:
        fail(f"{len(logs)} run logs for {SHARES} runs: {logs}")

    # The database the stop cut short has no marker (on a busy machine the
    # stop may also land between two databases: then the next one is the
    # first without). Add a file a killed run could have left there, which
    # the resumed run must clear away.
    stopped_log = next(log for log in logs if "Stopped by the user" in read_log(log))
    begun = re.findall(r"Processing NSF File: (.*)\r\n", read_log(stopped_log))
    finished = re.findall(r"Finished-marker written for (.*)\r\n", read_log(stopped_log))
    if begun[:-1] != finished[:len(begun) - 1]:
        fail(f"databases before the stopped one have no marker: {begun} {finished}")
    interrupted = next(store for store in shares[stopped_share] if store not in finished)
    interrupted_dir = os.path.join(work, "out", os.path.basename(interrupted))
    if os.path.exists(os.path.join(interrupted_dir, ".pellitrane-finished")):
        fail(f"the stopped database {interrupted} has a finished-marker")
    os.makedirs(os.path.join(interrupted_dir, "Inbox"), exist_ok=True)
    with open(os.path.join(interrupted_dir, "Inbox", "left-over.eml"), "w") as f:
        f.write("From: nobody\n\nhalf\n")

    resumed = convert(stopped_share, "--resume")
    output = resumed.communicate()[0]
    if resumed.returncode != 0:
        fail(f"the resumed share ended with {resumed.returncode}:\n{output}")
    finished_before = len(re.findall(r"Finished-marker written for ", read_log(stopped_log)))
    if f"{finished_before} databases skipped: already converted" not in output and \
            f"{finished_before} database skipped: already converted" not in output:
        fail(f"{finished_before} databases were finished before the stop:\n{output}")
    if os.path.exists(os.path.join(interrupted_dir, "Inbox", "left-over.eml")):
        fail("the resumed run kept a file of the stopped one")

    # Every database finished exactly once, and nothing of it lost.
    logs = sorted(os.path.join(work, "logs", name) for name in os.listdir(os.path.join(work, "logs"))
                  if name.endswith(".txt"))
    texts = {log: read_log(log) for log in logs}
    documents = 0
    for store, description in databases:
        finishing = [log for log, text in texts.items() if f"Finished-marker written for {store}\r\n" in text]
        if len(finishing) != 1:
            fail(f"{store} was finished by {len(finishing)} runs")
        check = subprocess.run([sys.executable, checker, description,
                                os.path.join(work, "out", os.path.basename(store)), finishing[0],
                                "--database", store], capture_output=True, text=True)
        if check.returncode != 0:
            fail(f"{store}:\n{check.stdout}{check.stderr}")
        documents += int(re.search(r"(\d+) written", check.stdout).group(1))

    report = subprocess.run([program, "report", os.path.join(work, "logs")], capture_output=True, text=True)
    print(report.stdout, end="")
    if report.returncode != 0:
        fail(f"report ended with {report.returncode}:\n{report.stderr}")
    total = report.stdout.splitlines()[-1]
    expected = f"databases: {DATABASES} converted, 0 not finished, {finished_before} skipped"
    if expected not in total or f"documents written: {documents};" not in total:
        fail(f"the report's total is not {expected}, {documents} documents: {total}")
    print(f"{DATABASES} databases in {SHARES} shares, one stopped and resumed: "
          f"{documents} documents, nothing lost")
    return 0


if __name__ == "__main__":
    sys.exit(main())
