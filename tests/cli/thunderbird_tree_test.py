#!/usr/bin/python3
"""`pellitrane convert --tree thunderbird` read back with Python's
mailbox.mbox: every mail of every folder that the default tree's MBOX
files hold, in the file of its folder (subfolders under NAME.sbd/, system
folders under Thunderbird's names); no empty MBOX file in the standard
layout of either tree, the classic layout keeping its empty ones; a run
again, or with the other tree, leaves only its own files; the options it
refuses.

usage: thunderbird_tree_test.py BIN_DIR SOURCE_DIR WORK_DIR
"""

import glob
import mailbox
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from convert_runs import convert as convert_store, files_below, run as run_program  # noqa: E402
from mbox_folders import mail_key, mbox_folders  # noqa: E402

BIN, SOURCE, WORK = sys.argv[1:4]
PELLITRANE = os.path.join(BIN, "pellitrane")
failures = []

# The default tree's folder directory -> the Thunderbird tree's file.
SYSTEM_NAMES = {"Sent Items": "Sent", "Junk E-mail": "Junk"}


def check(condition, text):
    if not condition:
        failures.append(text)


def run(*args):
    return run_program(PELLITRANE, *args)


def convert(out, *options):
    return convert_store(PELLITRANE, STORE, out, *options)


def thunderbird_file(folder):
    levels = folder.split("/")
    levels[-1] = SYSTEM_NAMES.get(levels[-1], levels[-1]) if len(levels) == 1 else levels[-1]
    return "/".join([level + ".sbd" for level in levels[:-1]] + [levels[-1]])


def empty_mbox_files(folder):
    return [p for p in glob.glob(os.path.join(folder, "**", "*.mbx"), recursive=True)
            if os.path.getsize(p) == 0]


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
STORE = os.path.join(WORK, "mail.nsf")
made = run("mkdb", os.path.join(SOURCE, "examples", "mail.json"), STORE)
check(made.returncode == 0, "mkdb failed: " + made.stderr)

# The default tree is the reference; its folders without mail get no file.
reference = convert(os.path.join(WORK, "folders"))
check(reference.returncode == 0, "the default run failed: " + reference.stderr)
folders_db = os.path.join(WORK, "folders", "mail.nsf")
expected = mbox_folders(folders_db, lambda message: (mail_key(message), message["X-Mozilla-Status"]))
check("Projects/2024" in expected and "Sent Items" in expected,
      "the example lacks a nested folder or Sent Items: %s" % sorted(expected))
check(not empty_mbox_files(folders_db), "empty MBOX files: %s" % empty_mbox_files(folders_db))
check(glob.glob(os.path.join(folders_db, "Calendar", "*.ics")), "the calendar's files are missing")
check(not os.path.exists(os.path.join(folders_db, "Calendar", "MboxFile.mbx")),
      "the calendar has an MBOX file")

classic = convert(os.path.join(WORK, "classic"), "--layout", "classic")
check(classic.returncode == 0, "the classic run failed: " + classic.stderr)
check(os.path.isfile(os.path.join(WORK, "classic", "mail.nsf", "Calendar", "MboxFile.mbx")),
      "the classic layout lost the calendar's empty MBOX file")

out = os.path.join(WORK, "thunderbird")
result = convert(out, "--tree", "thunderbird")
check(result.returncode == 0, "the Thunderbird run failed: " + result.stderr)
database_folder = os.path.join(out, "mail.nsf")
for folder, mails in expected.items():
    path = os.path.join(database_folder, thunderbird_file(folder))
    if not os.path.isfile(path):
        check(False, folder + ": no file " + path)
        continue
    got = {}
    for message in mailbox.mbox(path):
        got.setdefault(mail_key(message), message["X-Mozilla-Status"])
    check(got == mails, folder + ": mails or read marks differ: %r against %r" % (got, mails))
check(not glob.glob(os.path.join(database_folder, "**", "*.mbx"), recursive=True),
      "an MboxFile.mbx in the Thunderbird tree")
check(not glob.glob(os.path.join(database_folder, "**", "*.partial"), recursive=True),
      "partial files left")
check(os.path.isdir(os.path.join(database_folder, "Projects.sbd")), "no Projects.sbd directory")
check(not os.path.exists(os.path.join(database_folder, "Calendar")) or
      os.path.isdir(os.path.join(database_folder, "Calendar")), "a file for the calendar")
check(glob.glob(os.path.join(database_folder, "Calendar", "*.ics")),
      "the calendar's files are not in Calendar/")
for path in glob.glob(os.path.join(database_folder, "**", "*"), recursive=True):
    check(not (os.path.isfile(path) and os.path.getsize(path) == 0), "an empty file: " + path)
others = sorted(p for p in files_below(folders_db) if not p.endswith("MboxFile.mbx"))
got_others = sorted(p for p in files_below(database_folder)
                    if p.endswith((".ics", ".vcf", ".txt", ".eml", ".ndl")))
check(len(got_others) == len(others), "other files differ: %s against %s" % (got_others, others))

# A run again leaves the same files; the other tree clears this one's.
names = files_below(database_folder)
again = convert(out, "--tree", "thunderbird")
check(again.returncode == 0, "the second Thunderbird run failed: " + again.stderr)
check(files_below(database_folder) == names, "a second run changed the files")
switched = convert(out)
check(switched.returncode == 0, "the run with the default tree failed: " + switched.stderr)
check(files_below(database_folder) == files_below(folders_db),
      "the default tree after the Thunderbird tree differs: %s" % files_below(database_folder))
# A finished database of one tree is not finished for the other.
resumed = convert(out, "--tree", "thunderbird", "--resume")
check(resumed.returncode == 0, "the resumed run failed: " + resumed.stderr)
check(files_below(database_folder) == names, "--resume kept the other tree's files")

REFUSED = [
    (["--tree", "ivy"], "The tree ivy is not known: use folders or thunderbird."),
    (["--tree", "thunderbird", "--layout", "classic"], "--tree thunderbird is a tree of the standard layout"),
    (["--tree", "thunderbird", "--eml"], "it cannot be given with --eml, --maildir or --to."),
    (["--tree", "thunderbird", "--maildir"], "it cannot be given with --eml, --maildir or --to."),
    (["--tree", "thunderbird", "--folder", "Inbox"], "it cannot be given with --folder."),
]
for options, text in REFUSED:
    refused = convert(os.path.join(WORK, "refused"), *options)
    check(refused.returncode != 0 and text in refused.stderr,
          "%s: ended %d with %r" % (options, refused.returncode, refused.stderr))
    check(not os.path.exists(os.path.join(WORK, "refused", "mail.nsf")),
          "%s: a refused run wrote output" % options)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
