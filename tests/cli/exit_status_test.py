#!/usr/bin/env python3
"""Every exit status the manual page documents, produced by a case of a new
user's: a typo, missing folders, `-o .`, an unwritable log folder, a run
with an error document, a clean run, a killed run and its resumption, and
`report` before and after. Each case must end with its documented status
and say what happened in one line on standard error (or, for `report`, in
its verdict on standard output).

The cases run one after another in a scratch folder with a home that has
no desktop folder; a stopped run is signalled once its first database has
begun, and the run it stopped is resumed by a later case.

Usage: exit_status_test.py BIN_DIR SOURCE_DIR WORK_DIR
"""
import json
import os
import re
import signal
import subprocess
import sys

from new_user import NewUser


def description(documents):
    """A database description of Memos in an Inbox; `documents` are
    (key, form, items)."""
    return {
        "title": "Exit cases",
        "documents": [{"key": k, "form": form, "items": items} for k, form, items in documents],
        "views": [{"name": "($Inbox)", "folder": True, "entries": [k for k, _, _ in documents]}],
    }


CLEAN = description([("hello", "Memo", {"Subject": "Hello", "Body": "A clean mail."})])
# A document of a form nothing reads, with no subject or body to write.
FAULTY = description([("hello", "Memo", {"Subject": "Hello", "Body": "A clean mail."}),
                      ("odd", "Widget", {})])
# Large enough that a run is still converting when it is signalled.
LARGE = description([(f"m{i}", "Memo", {"Subject": f"Mail {i}", "Body": "x" * 2000})
                     for i in range(3000)])

# (what, arguments, status, the line that must say what happened, where
# that line is).
CASES = [
    ("no arguments", [], 2, "Usage: pellitrane COMMAND", "err"),
    ("a typo in an option", ["convert", "--otput", "out", "clean.nsf"], 2,
     "unknown option --otput; did you mean --output?", "err"),
    ("a missing input", ["convert", "-o", "out", "missing.nsf"], 1,
     "Database cannot be Opened", "err"),
    ("an unwritable log folder", ["convert", "-o", "out", "--log-dir", "/proc/self", "clean.nsf"],
     2, "the run log cannot be created at /proc/self/Pellitrane_log_", "err"),
    ("a log folder that is a file", ["convert", "-o", "out", "--log-dir", "clean.nsf", "clean.nsf"],
     2, "clean.nsf is not a folder", "err"),
    ("a description that breaks a rule", ["mkdb", "broken.json", "broken.nsf"], 2,
     "broken.json", "err"),
    ("missing folders are made", ["convert", "-o", "new/a/b", "--log-dir", "new/logs", "clean.nsf"],
     0, "Conversion completed.", "out"),
    ("-o . beside the database", ["convert", "-o", ".", "--log-dir", "dot-logs", "clean.nsf"], 0,
     "Conversion completed.", "out"),
    ("a run with an error document", ["convert", "-o", "out", "--log-dir", "logs", "faulty.nsf"],
     1, "Item Type not found", "err"),
    ("a clean run", ["convert", "-o", "out", "--log-dir", "logs", "clean.nsf"], 0,
     "Conversion completed.", "out"),
    ("report: a log folder that does not exist", ["report", "no-logs"], 2,
     "no-logs does not exist.", "err"),
    ("report: a log folder that is a file", ["report", "clean.nsf"], 2,
     "clean.nsf is not a folder.", "err"),
    ("report: not every database converted", ["report", "--files-from", "list.txt", "logs"], 1,
     "never reached: ", "out"),
    ("stopped by SIGHUP", ["convert", "-o", "big-out", "--log-dir", "big-logs", "large.nsf"],
     129, "Stopped by the user", "out"),
    ("stopped by SIGINT", ["convert", "-o", "big-out", "--log-dir", "big-logs", "large.nsf"],
     130, "Stopped by the user", "out"),
    ("stopped by SIGTERM", ["convert", "-o", "big-out", "--log-dir", "big-logs", "large.nsf"],
     143, "Stopped by the user", "out"),
    ("report: a killed run is stopped, not done", ["report", "big-logs"], 1,
     "not converted: ", "out"),
    ("the resumed run", ["convert", "--resume", "-o", "big-out", "--log-dir", "big-logs",
                         "large.nsf"], 0, "Conversion completed.", "out"),
    ("report: all converted", ["report", "big-logs"], 0, "The database is converted.", "out"),
]
SIGNALS = {129: signal.SIGHUP, 130: signal.SIGINT, 143: signal.SIGTERM}


def documented_statuses(source):
    """The statuses of the manual page's EXIT STATUS section."""
    with open(os.path.join(source, "man", "pellitrane.1"), encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^\.SH EXIT STATUS\n(.*?)^\.SH ", text, re.S | re.M).group(1)
    statuses = set()
    for tag in re.findall(r"^\.TP\n\.B (.*)$", section, re.M):
        statuses |= {int(n) for n in re.findall(r"\d+", tag)}
    return statuses


def run(program, arguments, cwd, env, stop):
    """Runs one case; with `stop`, sends that signal once the run has begun."""
    if not stop:
        result = subprocess.run([program, *arguments], cwd=cwd, env=env, capture_output=True,
                                text=True, stdin=subprocess.DEVNULL)
        return result.returncode, result.stdout, result.stderr
    # Both streams in one, so that the first line of either tells that the
    # run has begun.
    child = subprocess.Popen([program, *arguments], cwd=cwd, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, stdin=subprocess.DEVNULL)
    out = child.stdout.readline()
    child.send_signal(stop)
    out += child.communicate()[0]
    return child.returncode, out, out


def main():
    user = NewUser(sys.argv)
    program, work, env, fail = user.program, user.work, user.env, user.fail

    for name, text in [("clean", CLEAN), ("faulty", FAULTY), ("large", LARGE)]:
        with open(os.path.join(work, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(text, f)
        subprocess.run([program, "mkdb", name + ".json", name + ".nsf"], cwd=work, check=True,
                       capture_output=True)
    broken = description([("a", "Memo", {})])
    broken["views"][0]["entries"].append("no-such-document")
    with open(os.path.join(work, "broken.json"), "w", encoding="utf-8") as f:
        json.dump(broken, f)
    with open(os.path.join(work, "list.txt"), "w", encoding="utf-8") as f:
        f.write("clean.nsf\nfaulty.nsf\nnever.nsf\n")

    documented = documented_statuses(user.source)
    covered = {status for _, _, status, _, _ in CASES}
    if documented - covered:
        fail(f"no case produces the documented statuses {sorted(documented - covered)}")
    if covered - documented:
        fail(f"the manual page does not document the statuses {sorted(covered - documented)}")

    for what, arguments, status, line, stream in CASES:
        code, out, err = run(program, arguments, work, env, SIGNALS.get(status))
        said = {"out": out, "err": err}[stream]
        if code != status:
            fail(f"{what}: `pellitrane {' '.join(arguments)}` ended with {code}, not {status}:\n"
                 f"{out}{err}")
        elif sum(line in l for l in said.splitlines()) != 1:
            fail(f"{what}: not one line with {line!r} on std{stream}:\n{said}")
        if status == 2 and arguments and len(err.splitlines()) > 2:
            fail(f"{what}: a refusal of more than a line and its hint:\n{err}")

    if not os.path.isdir(os.path.join(work, "clean (2).nsf")):
        fail("-o . beside clean.nsf: the database's folder is not clean (2).nsf")
    return user.finish("every documented exit status has its case")


if __name__ == "__main__":
    sys.exit(main())
