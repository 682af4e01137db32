#!/usr/bin/python3
"""`pellitrane convert --combine` read back with Python's icalendar and
vobject: each folder's calendar entries in one calendar of one .ics file and
its cards (contacts, group cards) in one .vcf file, every UID once although
the folder lists an entry and a contact twice, the copies in ($All) in that
folder's own files; the default run's one file per entry; --resume telling
the two apart; the refusal with the classic layout.

usage: combined_files_test.py BIN_DIR WORK_DIR
Exit status 77 (skipped) when a reader is not installed.
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from convert_runs import convert as convert_store, files_below, run  # noqa: E402

try:
    import icalendar
    import vobject
except ImportError as missing:
    print("skipped:", missing)
    sys.exit(77)

BIN, WORK = sys.argv[1:3]
PELLITRANE = os.path.join(BIN, "pellitrane")
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def entry(key, subject, start, end, kind="3"):
    return {"key": key, "form": "Appointment", "created": "2024-04-20T10:00:00+02:00",
            "modified": "2024-04-21T12:30:00+02:00",
            "items": {"Subject": subject, "From": "CN=Ann Lee/O=Acme", "AppointmentType": kind,
                      "StartDateTime": {"datetime": start}, "EndDateTime": {"datetime": end}}}


def person(key, first, last):
    return {"key": key, "form": "Person", "created": "2023-11-02T10:00:00+01:00",
            "items": {"FirstName": first, "LastName": last,
                      "MailAddress": first.lower() + "@acme.example"}}


DESCRIPTION = {
    "documents": [
        entry("plan", "Planning, phase 1", "2024-05-06T10:00:00+02:00", "2024-05-06T11:00:00+02:00"),
        entry("review", "Review", "2024-05-07T14:00:00+02:00", "2024-05-07T15:00:00+02:00"),
        entry("party", "Summer party", "2024-07-05", "2024-07-05", kind="2"),
        person("bob", "Bob", "Roe"),
        person("mei", "Mei", "Tanaka"),
        {"key": "team", "form": "Group", "created": "2024-01-05T10:00:00+01:00",
         "items": {"ListName": "Team", "Members": ["CN=Bob Roe/O=Acme"]}},
    ],
    "views": [
        {"name": "($Meetings)", "entries": ["plan", "review", "party", "plan"]},
        {"name": "My Contacts", "entries": ["bob", "mei", "bob"]},
        {"name": "Groups", "entries": ["team"]},
        {"name": "($All)", "entries": ["plan", "review", "party", "bob", "mei"]},
    ],
}


def convert(out, *options):
    return convert_store(PELLITRANE, STORE, out, *options)


def folder_of(database_folder, ending):
    """The folders of the database holding files with `ending`, by name."""
    found = {}
    for path in files_below(database_folder):
        if path.endswith(ending):
            found.setdefault(os.path.dirname(path), []).append(os.path.basename(path))
    return found


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
STORE = os.path.join(WORK, "combined.nsf")
with open(os.path.join(WORK, "combined.json"), "w") as description:
    json.dump(DESCRIPTION, description)
made = run(PELLITRANE, "mkdb", os.path.join(WORK, "combined.json"), STORE)
check(made.returncode == 0, "mkdb failed: " + made.stderr)

out = os.path.join(WORK, "out")
result = convert(out, "--combine")
check(result.returncode == 0, "the combined run failed: " + result.stdout + result.stderr)
database = os.path.join(out, "combined.nsf")
calendars = folder_of(database, ".ics")
cards = folder_of(database, ".vcf")
for folder, names in list(calendars.items()) + list(cards.items()):
    check(names == [os.path.basename(folder) + os.path.splitext(names[0])[1]],
          "%s: not one file named after the folder: %s" % (folder, names))

# Each folder's calendar: one VCALENDAR, every UID once, all three entries.
uids_by_folder = {}
for folder, names in calendars.items():
    raw = open(os.path.join(database, folder, names[0]), "rb").read()
    check(raw.count(b"BEGIN:VCALENDAR") == 1, folder + ": not one calendar")
    events = icalendar.Calendar.from_ical(raw).walk("VEVENT")
    uids = [str(event["UID"]) for event in events]
    check(len(uids) == len(set(uids)), folder + ": a UID twice: %s" % uids)
    check(sorted(str(event["SUMMARY"]) for event in events) ==
          ["Planning, phase 1", "Review", "Summer party"],
          folder + ": entries %s" % [str(event["SUMMARY"]) for event in events])
    uids_by_folder[folder] = sorted(uids)
check(len(calendars) == 2, "not a calendar in each of the two folders: %s" % sorted(calendars))
check(len(set(map(tuple, uids_by_folder.values()))) == 1,
      "the folders' calendars hold other entries: %s" % uids_by_folder)

groups = cards.pop("Groups", [])
team = list(vobject.readComponents(open(os.path.join(database, "Groups", "Groups.vcf"),
                                        encoding="utf-8").read())) if groups else []
check([card.fn.value for card in team] == ["Team"], "the group's card is not in Groups.vcf")
check(any(name.endswith(".txt") for name in files_below(os.path.join(database, "Groups"))),
      "the group's text file is missing")
for folder, names in cards.items():
    text = open(os.path.join(database, folder, names[0]), encoding="utf-8").read()
    read = list(vobject.readComponents(text))
    uids = [card.uid.value for card in read]
    check(len(uids) == len(set(uids)), folder + ": a UID twice: %s" % uids)
    check(sorted(card.fn.value for card in read) == ["Bob Roe", "Mei Tanaka"],
          folder + ": cards %s" % [card.fn.value for card in read])
check(len(cards) == 2, "not a card file in each of the two folders: %s" % sorted(cards))

log_text = ""
for name in os.listdir(out + "-log"):
    if name.endswith(".txt"):
        log_text += open(os.path.join(out + "-log", name), encoding="utf-16").read()
check(log_text.count("Written once: the entry with the UID") == 2,
      "the repeats are not each logged once")

# The default run: one file per entry.
default = convert(os.path.join(WORK, "default"))
check(default.returncode == 0, "the default run failed: " + default.stderr)
per_entry = folder_of(os.path.join(WORK, "default", "combined.nsf"), ".ics")
check(sum(len(names) for names in per_entry.values()) == 3 + 4,
      "the default run has not one file per listed entry: %s" % per_entry)

# A database finished with --combine is finished for --combine only.
names = files_below(database)
resumed = convert(out, "--combine", "--resume")
check(resumed.returncode == 0, "the resumed run failed: " + resumed.stderr)
check(files_below(database) == names, "--resume --combine changed the files")
uncombined = convert(out, "--resume")
check(uncombined.returncode == 0, "the run without --combine failed: " + uncombined.stderr)
check(files_below(database) != names, "--resume without --combine kept the combined files")

refused = convert(os.path.join(WORK, "refused"), "--combine", "--layout", "classic")
check(refused.returncode == 2 and
      "--combine writes the files of the standard layout" in refused.stderr,
      "the classic layout: ended %d with %r" % (refused.returncode, refused.stderr))

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
