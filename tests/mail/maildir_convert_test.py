#!/usr/bin/python3
"""`pellitrane convert --maildir` read back with Python's mailbox.Maildir:
every mail of every folder that the MBOX output of the same store holds,
with its subject, date, Message-ID and read mark (S), LF line ends, nothing
left under tmp/; a run again gives the same file names; a folder that
cannot be written ends in an error per mail, in the run log and the
problems report.

usage: maildir_convert_test.py BIN_DIR SOURCE_DIR WORK_DIR
"""

import glob
import mailbox
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from mbox_folders import mail_key, mbox_folders  # noqa: E402

BIN, SOURCE, WORK = sys.argv[1:4]
PELLITRANE = os.path.join(BIN, "pellitrane")
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def run(*args):
    return subprocess.run([PELLITRANE, *args], capture_output=True, text=True)


def convert(out, log, *options):
    os.makedirs(out, exist_ok=True)
    os.makedirs(log, exist_ok=True)
    return run("convert", "-q", *options, "-o", out, "--log-dir", log, STORE)


def maildir_folders(database_folder):
    """The same of the Maildir++ tree, its folder names turned back into paths."""
    root = mailbox.Maildir(database_folder, factory=None, create=False)
    folders = {}

    def read(box, name):
        mails = {}
        for key in box.keys():
            message = box[key]
            mails[mail_key(message)] = "S" in message.get_flags()
            with open(os.path.join(box._path, box._lookup(key)), "rb") as f:
                check(b"\r\n" not in f.read(), name + ": a mail keeps CR LF line ends")
        folders[name] = mails

    read(root, "Inbox")
    for name in root.list_folders():
        read(root.get_folder(name), name.replace(".", "/"))
    return folders


def file_names(database_folder):
    return sorted(os.path.relpath(p, database_folder)
                  for p in glob.glob(os.path.join(database_folder, "**", "cur", "*"), recursive=True)
                  + glob.glob(os.path.join(database_folder, "cur", "*")))


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
STORE = os.path.join(WORK, "mail.nsf")
made = run("mkdb", os.path.join(SOURCE, "examples", "mail.json"), STORE)
check(made.returncode == 0, "mkdb failed: " + made.stderr)

reference = convert(os.path.join(WORK, "mbox"), os.path.join(WORK, "mbox-log"))
check(reference.returncode == 0, "the MBOX run failed: " + reference.stderr)
expected = mbox_folders(os.path.join(WORK, "mbox", "mail.nsf"),
                        lambda message: (mail_key(message), "R" in (message["Status"] or "")))

out = os.path.join(WORK, "maildir")
result = convert(out, os.path.join(WORK, "maildir-log"), "--maildir")
check(result.returncode == 0, "the Maildir run failed: " + result.stderr)
database_folder = os.path.join(out, "mail.nsf")
got = {folder: mails for folder, mails in maildir_folders(database_folder).items() if mails}
check(set(got) == set(expected), "folders differ: %s against %s" % (sorted(got), sorted(expected)))
for folder, mails in expected.items():
    check(got.get(folder) == mails, folder + ": mails or read marks differ: %r against %r"
          % (got.get(folder), mails))
check(any(not read for mails in expected.values() for read in mails.values()),
      "the example has no unread mail to check")
check(not glob.glob(os.path.join(database_folder, "**", "tmp", "*"), recursive=True),
      "files left under tmp/")
check(not glob.glob(os.path.join(database_folder, "**", "MboxFile.mbx"), recursive=True),
      "an MBOX file beside the Maildir")
check(not os.path.exists(os.path.join(database_folder, "Sent Items")),
      "an empty directory left for a folder of mails only")
check(not os.path.exists(os.path.join(database_folder, ".Calendar")),
      "a Maildir for a folder without mails")
check(os.path.isfile(os.path.join(database_folder, ".Sent Items", "maildirfolder")),
      "the Sent Items folder lacks its maildirfolder mark")
log_text = "".join(open(p, encoding="utf-16").read()
                   for p in glob.glob(os.path.join(WORK, "maildir-log", "*.txt")))
check("Mails go to the Maildir:\t" + database_folder + "/.Sent Items/" in log_text,
      "the run log does not say where the mails went")

# Once more into the same folder: the same names, nothing twice.
names = file_names(database_folder)
again = convert(out, os.path.join(WORK, "maildir-log2"), "--maildir")
check(again.returncode == 0, "the second Maildir run failed: " + again.stderr)
check(file_names(database_folder) == names, "a second run changed the file names")

# A folder that cannot be written: every one of its mails is an error.
drafts = os.path.join(database_folder, ".Drafts")
shutil.rmtree(drafts)
with open(drafts, "w") as blocker:
    blocker.write("not a folder\n")
broken = convert(out, os.path.join(WORK, "broken-log"), "--maildir")
check(broken.returncode == 1, "a Maildir folder that cannot be written ended with %d" % broken.returncode)
log_text = "".join(open(p, encoding="utf-16").read()
                   for p in glob.glob(os.path.join(WORK, "broken-log", "*[0-9].txt")))
check("The Maildir " + drafts + "/ cannot be created" in log_text, "no line for the unwritable folder")
report = "".join(open(p, encoding="utf-8").read()
                 for p in glob.glob(os.path.join(WORK, "broken-log", "*_problems.csv")))
check(report.count("Mail Entry is Not Dump") == len(expected["Drafts"]),
      "the problems report does not list each mail of the folder:\n" + report)

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
