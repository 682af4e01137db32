#!/usr/bin/python3
"""The nothing-lost check of a conversion run.

Given the database description a store was built from, the folder that
`pellitrane convert` wrote that database into (OUTDIR/<file name>/) and the
run log, it checks that every document of every exported folder is either in
the output (a message of the folder's MboxFile.mbx, or its own .eml, .ics,
.vcf or .txt file) or accounted for by a warning or error line of the log,
and that the log's counts add up: per folder, the entries reached are the
documents found plus the documents that could not be opened, and the items
dumped are the documents found less those of an unknown form and those whose
writer logged that they were not written (a document of another form that
the standard layout writes as a mail, with its warning, counts as a mail);
per run, the
totals are the number of warnings and errors the log reports. The problems
report beside the log must have one row per warning and error, and a row
for every document that only a warning or error accounts for.

Uses only the standard library. Exit status: 0 when nothing is lost, 1 with
the problems listed, 2 for unusable arguments.

    check_nothing_lost.py DESCRIPTION.json DATABASE_OUTPUT_DIR RUN_LOG [--eml] [--exclude-all-folder]
                          [--database NSF]

With --database, the run log may hold many databases: only the lines of the
conversion of NSF (the last one in the log) are checked, against the
database's own warning and error counts and its rows of the problems report.
"""

import argparse
import csv
import email.header
import email.parser
import email.policy
import json
import mailbox
import os
import re
import sys

FIRST_NOTE_ID = 0x8FA
MAX_FILE_NAME_BYTES = 255

SYSTEM_FOLDERS = {
    "($Sent)": "Sent Items", "($Inbox)": "Inbox", "($Drafts)": "Drafts", "($ToDo)": "Tasks",
    "($Meetings)": "Calendar", "($JunkMail)": "Junk E-mail", "($Trash)": "Trash",
}
KEPT_VIEWS = {"($Sent)", "($Drafts)", "My Contacts", "Groups", "($ToDo)", "By Category",
              "($ByCategory)", "($Meetings)", "($All)", "($People)"}
PREVIEW_ONLY_VIEWS = {"($Alarms)", "($ByCategory)", "($Inbox-Categorized1)"}

KIND_OF_FORM = {
    "Memo": "mail", "Reply": "mail", "NonDelivery Report": "mail", "Return Receipt": "mail",
    "Task": "task", "Appointment": "calendar", "Notice": "calendar", "Person": "contact",
    "Group": "group",
}
EXTENSION = {"mail": ".eml", "task": "_task.eml", "calendar": ".ics", "contact": ".vcf",
             "group": ".txt"}

# Lines that say a document handed to a writer did not reach the output.
NOT_WRITTEN = ("ERROR:Mail Entry is Not Dump", "ERROR:Task Entry is Not Dump",
               "Entry cannot be dump.")
# The end of the warning of a document of another form written as a mail.
OTHER_FORM = "; written as a message with its items"
# Lines that end a folder early, or say its view could not be used at all.
FOLDER_FAILURES = ("Folder view cannot be fetch", "Folder view cannot be open",
                   "ERROR:while processing folder")
COUNTED_ERRORS_WITHOUT_MARK = ("Folder view cannot be fetch", "Folder view cannot be open")


class Document:
    def __init__(self, raw, note_id):
        self.key = raw["key"]
        self.note_id = note_id
        items = raw.get("items", {})
        form = raw.get("form")
        if form is None and "Form" in items:
            value = items["Form"]
            form = value[0] if isinstance(value, list) and value else value
        self.form = form if isinstance(form, str) else ""
        self.fault = raw.get("fault")
        subject = items.get("Subject")
        # A document whose items cannot be read is written without them.
        self.subject = subject if isinstance(subject, str) and self.fault != "read" else None


def note_ids(description):
    """Note IDs of the documents: given ones, or assigned from 0x8FA in steps of
    4 in document order, skipping any ID the description gives explicitly."""
    taken = set()
    for group in ("documents", "views", "forms"):
        for note in description.get(group, []):
            if "noteId" in note:
                taken.add(note["noteId"])
    ids = []
    following = FIRST_NOTE_ID
    for document in description.get("documents", []):
        if "noteId" in document:
            ids.append(document["noteId"])
            continue
        while following in taken:
            following += 4
        ids.append(following)
        following += 4
    return ids


def exported_views(description, exclude_all_folder):
    views = []
    for view in description.get("views", []):
        name = view["name"]
        if not view.get("folder", False) and not (view.get("type", 0) == 0 and name in KEPT_VIEWS):
            continue
        if name == "($All)" and exclude_all_folder:
            continue
        if name in PREVIEW_ONLY_VIEWS:
            continue
        views.append(view)
    return views


class Section:
    """The log lines of one folder, from its "Dumping Folder" line on."""

    def __init__(self, path):
        self.path = path
        self.events = []  # ("open-warning",) ("item", id, form) ("processing", name) ("not-written", line) ("unknown",) ("other-form",) ("folder-failure", line)
        self.found = None
        self.dumped = None


def read_log(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xff\xfe"):
        raise ValueError(f"{path}: not a UTF-16LE file with a byte order mark")
    return data[2:].decode("utf-16-le")


def parse_log(text):
    sections = []
    totals = {}
    warnings = errors = 0
    database_counts = []
    for line in text.split("\r\n"):
        if line.startswith("Processing email: "):
            # A document's name: its text is the document's, not the log's.
            if sections:
                sections[-1].events.append(("processing", line[len("Processing email: "):]))
            continue
        warnings += line.count("WARNING:")
        errors += line.count("ERROR")
        if line.startswith(COUNTED_ERRORS_WITHOUT_MARK):
            errors += 1
        if line.startswith("Dumping Folder :\t "):
            sections.append(Section(line[len("Dumping Folder :\t "):]))
            continue
        m = re.fullmatch(r"Total Warnings:\t (\d+)", line)
        if m:
            totals["warnings"] = int(m.group(1))
            continue
        m = re.fullmatch(r"Total Errors:\t(\d+)", line)
        if m:
            totals["errors"] = int(m.group(1))
            continue
        m = re.fullmatch(r"(Warnings|Errors) in current database:\t (\d+)", line)
        if m:
            database_counts.append((m.group(1), int(m.group(2))))
            continue
        if not sections:
            continue
        section = sections[-1]
        m = re.fullmatch(r"Item ID:\t(\d+)", line)
        if m:
            section.events.append(["item", int(m.group(1)), None])
            continue
        if line.startswith("Item Type:\t") and section.events and section.events[-1][0] == "item":
            section.events[-1][2] = line[len("Item Type:\t"):]
            continue
        if "WARNING:Document cannot be opened" in line:
            section.events.append(("open-warning",))
        elif "ERROR:Item Type not found" in line:
            section.events.append(("unknown",))
        elif line.startswith("WARNING:") and line.endswith(OTHER_FORM):
            section.events.append(("other-form",))
        elif "ERROR:Document items cannot be read" in line:
            section.events.append(("read-failure", line))
        elif any(mark in line for mark in FOLDER_FAILURES):
            section.events.append(("folder-failure", line))
        elif any(mark in line for mark in NOT_WRITTEN):
            section.events.append(("not-written", line))
        m = re.fullmatch(r"(\d+)\t:items found", line)
        if m:
            section.found = int(m.group(1))
        m = re.fullmatch(r"(\d+)\t:items Dump", line)
        if m:
            section.dumped = int(m.group(1))
    return sections, totals, warnings, errors, database_counts


def truncate_utf8(text, max_bytes):
    data = text.encode("utf-8")
    if len(data) <= max_bytes:
        return text
    return data[:max_bytes].decode("utf-8", errors="ignore")


def output_file_name(name, index, extension):
    suffix = f"{index}{extension}"
    room = max(MAX_FILE_NAME_BYTES - len(suffix.encode()), 0)
    cleaned = re.sub(r"[\n\r/:*?<>|\\]", " ", name)
    return truncate_utf8(cleaned, room) + suffix


def decoded_subject(message):
    raw = message.get("Subject")
    if raw is None:
        return None
    parts = []
    for chunk, charset in email.header.decode_header(str(raw)):
        parts.append(chunk.decode(charset or "ascii", errors="replace") if isinstance(chunk, bytes) else chunk)
    return "".join(parts)


def message_header(box, key):
    """The header of one message of an MBOX file, read without its body, so
    that messages of many megabytes cost no more than small ones."""
    data = bytearray()
    with box.get_file(key) as f:
        for line in f:
            data += line
            if line in (b"\n", b"\r\n"):
                break
    return email.parser.BytesHeaderParser(policy=email.policy.compat32).parsebytes(bytes(data))


def folder_directory(database_dir, section_path):
    # The log names the folder's directory under the destination; the
    # database's own directory is the last part that both share.
    base = os.path.basename(os.path.normpath(database_dir)) + "/"
    at = section_path.find(base)
    if at < 0:
        return None
    return os.path.join(database_dir, section_path[at + len(base):])


class Checker:
    def __init__(self, description, database_dir, log_text, eml, exclude_all_folder,
                 problem_rows=None):
        self.problems = []
        # The rows of the run's problems report; None when not checked.
        self.problem_rows = problem_rows
        self.reported_ids = {row["Note ID"] for row in problem_rows or []}
        self.description = description
        self.database_dir = database_dir
        self.eml = eml
        ids = note_ids(description)
        self.documents = {raw["key"]: Document(raw, note_id)
                          for raw, note_id in zip(description.get("documents", []), ids)}
        self.views = exported_views(description, exclude_all_folder)
        (self.sections, self.totals, self.warning_marks, self.error_marks,
         self.database_counts) = parse_log(log_text)
        self.stats = {"entries": 0, "written": 0, "on-log-line": 0, "folders": 0,
                      "mbox-messages": 0, "files": 0}

    def problem(self, text):
        self.problems.append(text)

    def run(self):
        if len(self.sections) != len(self.views):
            self.problem(f"the log has {len(self.sections)} folders, the description exports {len(self.views)}")
        for view, section in zip(self.views, self.sections):
            self.check_folder(view, section)
        self.check_totals()
        return not self.problems

    def check_folder(self, view, section):
        name = view["name"]
        self.stats["folders"] += 1
        entries = []
        for index, entry in enumerate(view.get("entries", [])):
            if entry is None:
                continue
            key = entry if isinstance(entry, str) else entry["document"]
            entries.append((index, self.documents[key]))
        self.stats["entries"] += len(entries)
        events = list(section.events)
        position = 0
        expected_mbox = []   # subjects of the documents that must be in the MBOX file
        expected_files = []  # file names that must exist in the folder's directory
        found = unknown = unread = 0
        maybe_mbox = 0  # messages the output may or may not hold
        failure = None
        done = 0  # entries that have their own outcome

        def take(kind):
            nonlocal position
            while position < len(events) and events[position][0] == "not-written":
                # A writer's line with no document before it.
                self.problem(f"{name}: '{events[position][1]}' follows no document")
                position += 1
            if position < len(events) and events[position][0] == kind:
                position += 1
                return events[position - 1]
            return None

        for entry_index, document in entries:
            done += 1
            if position < len(events) and events[position][0] == "folder-failure":
                done -= 1
                failure = events[position][1]
                break
            if document.fault == "open":
                if take("open-warning") is None:
                    self.problem(f"{name}: document {document.key} cannot be opened, but no warning says so")
                    return
                self.stats["on-log-line"] += 1
                self.require_report(name, document)
                continue
            item = take("item")
            if item is None:
                if position < len(events) and events[position][0] == "folder-failure":
                    done -= 1
                    failure = events[position][1]
                    break
                self.problem(f"{name}: document {document.key} (note {document.note_id}) is not in the log")
                return
            found += 1
            if item[1] != document.note_id:
                self.problem(f"{name}: expected note {document.note_id} ({document.key}), the log has {item[1]}")
                return
            kind = KIND_OF_FORM.get(document.form)
            if take("unknown") is not None:
                unknown += 1
                self.stats["on-log-line"] += 1
                self.require_report(name, document)
                if kind is not None:
                    self.problem(f"{name}: {document.key} of form {document.form} logged as unknown")
                continue
            if take("other-form") is not None:
                # Written as a mail; the report still names it.
                self.require_report(name, document)
                if kind is not None:
                    self.problem(f"{name}: {document.key} of form {document.form} logged as another form")
                kind = "mail"
            read_failure = take("read-failure")
            processing = take("processing")
            if processing is None and read_failure is not None:
                # Nothing of it could be read: it is not written as an empty message.
                unread += 1
                self.stats["on-log-line"] += 1
                self.require_report(name, document)
                continue
            if read_failure is not None:
                # What could be read is written; the report still names it.
                self.require_report(name, document)
            if processing is None:
                if position < len(events) and events[position][0] == "folder-failure":
                    # The folder ended while this document was read.
                    self.stats["on-log-line"] += 1
                    failure = events[position][1]
                    break
                self.problem(f"{name}: {document.key} (note {document.note_id}) found but neither written nor on an error line")
                return
            if kind is None:
                self.problem(f"{name}: {document.key} of unknown form {document.form!r} was written")
                return
            failed = False
            while position < len(events) and events[position][0] == "not-written":
                failed = True
                position += 1
            if failed:
                self.stats["on-log-line"] += 1
                self.require_report(name, document)
                continue
            # The folder may end right after this document: either in its
            # writer or when the next entry was taken. The log cannot tell
            # the two apart, so the document may or may not be in the output.
            maybe = position < len(events) and events[position][0] == "folder-failure"
            if maybe:
                failure = events[position][1]
                self.stats["on-log-line"] += 1
                if kind in ("mail", "task") and not self.eml:
                    maybe_mbox += 1
                break
            self.stats["written"] += 1
            if kind in ("mail", "task") and not self.eml:
                expected_mbox.append(document)
            else:
                file_name = output_file_name(processing[1], entry_index, EXTENSION[kind])
                if kind == "calendar":
                    expected_files.append((document, {file_name, f"Recovered{entry_index}.ics"}))
                else:
                    expected_files.append((document, {file_name}))
        else:
            if position < len(events) and events[position][0] == "folder-failure":
                failure = events[position][1]
        if failure is not None:
            # The failure line stands for every entry the folder did not reach.
            self.stats["on-log-line"] += len(entries) - done
        else:
            rest = [e for e in events[position:] if e[0] != "not-written"]
            if rest:
                self.problem(f"{name}: log events left over: {rest[:3]}")
            if section.found is None or section.dumped is None:
                self.problem(f"{name}: the folder has no found/dump lines")
            else:
                if section.found != found:
                    self.problem(f"{name}: log says {section.found} items found, {found} Item ID lines")
                # Only what reached the output counts as dumped.
                not_written = sum(1 for e in events if e[0] == "not-written")
                expected = found - unknown - unread - not_written
                if section.dumped != expected:
                    self.problem(f"{name}: log says {section.dumped} items dumped, expected {expected}")
        self.check_output(name, section, expected_mbox, expected_files, maybe_mbox)

    def check_output(self, name, section, expected_mbox, expected_files, maybe_mbox):
        directory = folder_directory(self.database_dir, section.path)
        if directory is None or not os.path.isdir(directory):
            if expected_mbox or expected_files:
                self.problem(f"{name}: output directory {section.path} missing")
            return
        mbox_path = os.path.join(directory, "MboxFile.mbx")
        messages = []
        if os.path.exists(mbox_path):
            box = mailbox.mbox(mbox_path, create=False)
            try:
                for key in box.iterkeys():
                    messages.append(decoded_subject(message_header(box, key)))
            finally:
                box.close()
        self.stats["mbox-messages"] += len(messages)
        if not len(expected_mbox) <= len(messages) <= len(expected_mbox) + maybe_mbox:
            self.problem(f"{name}: MboxFile.mbx holds {len(messages)} messages, {len(expected_mbox)} written")
        else:
            subjects = {}
            for subject in messages:
                subjects[subject] = subjects.get(subject, 0) + 1
            for document in expected_mbox:
                if document.subject is None:
                    continue
                if subjects.get(document.subject, 0) == 0:
                    self.problem(f"{name}: no message with the subject of {document.key}: {document.subject!r}")
                else:
                    subjects[document.subject] -= 1
        present = set(os.listdir(directory))
        self.stats["files"] += sum(1 for f in present if os.path.isfile(os.path.join(directory, f))
                                   and f != "MboxFile.mbx")
        for document, names in expected_files:
            if not names & present:
                self.problem(f"{name}: no file {sorted(names)[0]!r} for {document.key}")

    def require_report(self, folder, document):
        """A document accounted for by a warning or error must have its row."""
        if self.problem_rows is None:
            return
        if str(document.note_id) not in self.reported_ids:
            self.problem(f"{folder}: {document.key} (note {document.note_id}) is not in the problems report")

    def check_totals(self):
        if "warnings" not in self.totals or "errors" not in self.totals:
            self.problem("the log has no totals")
            return
        if self.problem_rows is not None:
            rows = len(self.problem_rows)
            if rows != self.totals["warnings"] + self.totals["errors"]:
                self.problem(f"the problems report has {rows} rows for "
                             f"{self.totals['warnings']} warnings and {self.totals['errors']} errors")
        if self.totals["warnings"] != self.warning_marks:
            self.problem(f"Total Warnings {self.totals['warnings']}, the log has {self.warning_marks} warning lines")
        if self.totals["errors"] != self.error_marks:
            self.problem(f"Total Errors {self.totals['errors']}, the log has {self.error_marks} error marks")
        warnings = sum(n for what, n in self.database_counts if what == "Warnings")
        errors = sum(n for what, n in self.database_counts if what == "Errors")
        if self.database_counts and (warnings, errors) != (self.totals["warnings"], self.totals["errors"]):
            self.problem(f"database counts {warnings} warnings, {errors} errors differ from the totals")


def problems_report_path(log_path):
    """The problems report written beside a run log."""
    stem = log_path[:-4] if log_path.endswith(".txt") else log_path
    return stem + "_problems.csv"


def read_problems_report(path):
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.DictReader(f))
    return rows


def database_section(text, database):
    """The lines of the last conversion of `database` in a run log of many,
    closed by totals made of the database's own counts."""
    lines = text.split("\r\n")
    starts = [i for i, line in enumerate(lines) if line == "Processing NSF File: " + database]
    if not starts:
        raise ValueError(f"the run log never converts {database}")
    section = []
    for line in lines[starts[-1]:]:
        if section and (line.startswith(("Processing NSF File: ", "Already converted with the same options",
                                         "All Database's Extracted", "Stopped by the user: "))):
            break
        section.append(line)
    counts = dict(re.fullmatch(r"(Warnings|Errors) in current database:\t (\d+)", line).groups()
                  for line in section if re.fullmatch(r"(Warnings|Errors) in current database:\t \d+", line))
    if len(counts) != 2:
        raise ValueError(f"the conversion of {database} has no database counts")
    section += [f"Total Warnings:\t {counts['Warnings']}", f"Total Errors:\t{counts['Errors']}", ""]
    return "\r\n".join(section)


def check(description_path, database_dir, log_path, eml=False, exclude_all_folder=False, database=None):
    """Returns (problems, stats). The problems report beside the log must
    name every document that a warning or error accounts for."""
    with open(description_path, encoding="utf-8") as f:
        description = json.load(f)
    rows = read_problems_report(problems_report_path(log_path))
    log_text = read_log(log_path)
    if database is not None:
        log_text = database_section(log_text, database)
        rows = [row for row in rows if row["Database"] == database]
    checker = Checker(description, database_dir, log_text, eml, exclude_all_folder, rows)
    checker.run()
    return checker.problems, checker.stats


def main():
    parser = argparse.ArgumentParser(description="Check that a conversion run lost no document.")
    parser.add_argument("description")
    parser.add_argument("database_output_dir")
    parser.add_argument("run_log")
    parser.add_argument("--eml", action="store_true", help="the run wrote one .eml file per mail")
    parser.add_argument("--exclude-all-folder", action="store_true", help="the run left out ($All)")
    parser.add_argument("--database", help="check only this database's conversion in a log of many")
    args = parser.parse_args()
    try:
        problems, stats = check(args.description, args.database_output_dir, args.run_log,
                                args.eml, args.exclude_all_folder, args.database)
    except (OSError, ValueError, KeyError) as error:
        print(f"check_nothing_lost: {error}", file=sys.stderr)
        return 2
    for text in problems:
        print("LOST:", text)
    print(f"{stats['folders']} folders, {stats['entries']} entries: {stats['written']} written, "
          f"{stats['on-log-line']} on a warning or error line; {stats['mbox-messages']} MBOX messages, "
          f"{stats['files']} files; {'nothing lost' if not problems else f'{len(problems)} problems'}")
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
