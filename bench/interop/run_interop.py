#!/usr/bin/python3
"""Converts the bundled example in both layouts and reads every output with
the mail, calendar and contact readers that can be installed here, then
writes the table of what each reader got right to docs/interop.md.

    bench/interop/run_interop.py [--bin build/bin] [--output docs/interop.md]

Readers: Python's email (policy.default) and mailbox, mutt in batch mode,
notmuch, the npm packages mailparser and postal-mime (EML files),
python3-icalendar, libical (build/tests/ical_read) and npm ical.js for the
iCalendar files, python3-vobject and npm vcf for the vCards. The npm
packages are installed once into $XDG_CACHE_HOME/pellitrane-interop. A
reader that is not installed gets the column "not installed".

Not part of `make test`: it needs notmuch, mutt, nodejs and npm.
"""

import argparse
import email
import email.header
import email.policy
import email.utils
import datetime
import glob
import json
import mailbox
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import check_readers  # noqa: E402  (the description's expected values)

NPM_PACKAGES = ["mailparser", "postal-mime", "ical.js", "vcf"]
MAIL_ROWS = ["messages found", "From address", "From display name", "To and Cc addresses", "Subject", "Date",
             "attachment names"]
ICS_ROWS = ["file accepted", "SUMMARY", "DTSTART (the right moment)", "ORGANIZER", "attendees", "alarm trigger"]
VCF_ROWS = ["card accepted", "FN", "EMAIL"]


class Tally:
    """ok / total per row of one reader."""

    def __init__(self):
        self.counts = {}

    def add(self, row, ok):
        good, total = self.counts.get(row, (0, 0))
        self.counts[row] = (good + (1 if ok else 0), total + 1)

    def cell(self, row):
        if row not in self.counts:
            return "—"
        good, total = self.counts[row]
        return "yes" if good == total else f"{good}/{total}"


def decoded_subject(value):
    return str(email.header.make_header(email.header.decode_header(value or "")))


def expected_mail(document):
    items = document["items"]
    sender = check_readers.expected_entries(document, "INetFrom", "From")
    recipients = (check_readers.expected_entries(document, "INetSendTo", "SendTo")
                  + check_readers.expected_entries(document, "InetCopyTo", "CopyTo"))
    date = check_readers.description_time(items["PostedDate"]) if "PostedDate" in items else None
    return {"from": sender[0] if sender else ("", ""), "recipients": [a for _, a in recipients if a],
            "subject": items.get("Subject", ""), "date": date,
            "attachments": [a["name"] for a in document.get("attachments", [])]}


def score_mail(tally, got, want):
    """got: from (name, address), recipients [address], subject, date (datetime or None), attachments."""
    tally.add("From address", got["from"][1] == want["from"][1])
    tally.add("From display name", got["from"][0] == want["from"][0])
    tally.add("To and Cc addresses", got["recipients"] == want["recipients"])
    tally.add("Subject", got["subject"] == want["subject"])
    if want["date"] is not None:
        tally.add("Date", got["date"] is not None and got["date"] == want["date"])
    if want["attachments"]:
        tally.add("attachment names", got["attachments"] == want["attachments"])


def parsed_header_addresses(values):
    """(display name, address) per entry; a name without an address (an
    empty group) gives an empty address."""
    entries = []
    for value in values:
        if not value:
            continue
        header = email.message_from_string(f"To: {value}\n\n", policy=email.policy.default)["To"]
        try:
            entries += check_readers.header_entries(header)
        except Exception:
            entries += email.utils.getaddresses([value])
    return entries


def from_headers(message_text_headers):
    """Values from decoded header text (mutt, notmuch)."""
    sender = parsed_header_addresses([message_text_headers.get("From", "")])
    recipients = parsed_header_addresses([message_text_headers.get("To", ""), message_text_headers.get("Cc", "")])
    date = None
    try:
        date = email.utils.parsedate_to_datetime(message_text_headers.get("Date", ""))
    except (TypeError, ValueError):
        pass
    return {"from": sender[0] if sender else ("", ""), "recipients": [a for _, a in recipients if "@" in a],
            "subject": message_text_headers.get("Subject", ""), "date": date, "attachments": None}


def layout_has_no_ids(emls):
    return not any(email.message_from_bytes(open(p, "rb").read()).get("Message-ID") for p in emls)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def node_modules():
    base = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "pellitrane-interop")
    if not shutil.which("node"):
        return None
    if not all(os.path.isdir(os.path.join(base, "node_modules", p)) for p in NPM_PACKAGES):
        if not shutil.which("npm"):
            return None
        run(["npm", "install", "--no-audit", "--no-fund", "--silent", "--prefix", base] + NPM_PACKAGES)
    return base


def js_read(modules, reader, files):
    if not modules or not files:
        return None
    result = run(["node", os.path.join(HERE, "read_js.mjs"), modules, reader] + files)
    return json.loads(result.stdout) if result.returncode == 0 else None


def mail_tables(out, documents, modules):
    by_subject = {d["items"].get("Subject", ""): d for d in documents
                  if d.get("form") in ("Memo", "Reply", "Return Receipt", "Task")}
    tallies = {}
    mboxes = sorted(glob.glob(os.path.join(out["mbox"], "**", "MboxFile.mbx"), recursive=True))
    emls = sorted(glob.glob(os.path.join(out["eml"], "**", "*.eml"), recursive=True))
    # The messages each MBOX file holds: its EML twins say how many.
    expected_total = len(emls)

    # Python email, policy.default, on the EML files.
    tally = tallies.setdefault("Python email", Tally())
    found = 0
    for path in emls:
        message = email.message_from_bytes(open(path, "rb").read(), policy=email.policy.default)
        want_doc = by_subject.get(decoded_subject(str(message.get("Subject", ""))))
        if want_doc is None:
            continue
        found += 1
        try:
            sender = check_readers.header_entries(message["From"]) if message["From"] else []
            recipients = [a for f in ("To", "Cc") if message[f] for _, a in check_readers.header_entries(message[f])]
            date = message["Date"].datetime if message["Date"] else None
        except Exception:  # the reader's own verdict
            sender, recipients, date = [], [], None
        recipients = [a for a in recipients if "@" in a]
        sender = [(n, a if "@" in a else "") for n, a in sender]
        got = {"from": sender[0] if sender else ("", ""), "recipients": recipients,
               "subject": str(message.get("Subject", "")), "date": date,
               "attachments": [p.get_filename() for p in message.iter_attachments()
                               if not (p.get_filename() or "").endswith(".ndl")]}
        score_mail(tally, got, expected_mail(want_doc))
    tally.add("messages found", found == expected_total)

    # Python mailbox: the number of messages in the MBOX files.
    tally = tallies.setdefault("Python mailbox", Tally())
    total = sum(len(mailbox.mbox(p, create=False)) for p in mboxes)
    tally.add("messages found", total == expected_total)

    # mutt in batch mode: every message piped out with decoded headers.
    if shutil.which("mutt") and shutil.which("script"):
        tally = tallies.setdefault("mutt", Tally())
        total = 0
        with tempfile.TemporaryDirectory() as scratch:
            rc = os.path.join(scratch, "muttrc")
            open(rc, "w").write("set pipe_split=yes\nset pipe_decode=yes\nset auto_tag=yes\nset read_only=yes\n"
                                "set sort=mailbox-order\nset quit=yes\nset mbox_type=mbox\n")
            for path in mboxes:
                if os.path.getsize(path) == 0:
                    continue  # mutt waits for a key on an empty folder
                dump = os.path.join(scratch, "out.txt")
                if os.path.exists(dump):
                    os.remove(dump)
                command = (f"mutt -n -F '{rc}' -R -f '{path}' -e 'push \"<tag-pattern>~A<enter>"
                           f"<pipe-message>cat >> {dump}<enter><quit>\"'")
                try:
                    run(["script", "-qec", command, "/dev/null"], env=dict(os.environ, TERM="xterm"), timeout=20)
                except subprocess.TimeoutExpired:
                    pass  # mutt found no message and waits for a key: nothing was piped
                text = open(dump, encoding="utf-8", errors="replace").read() if os.path.exists(dump) else ""
                headers_list = [email.message_from_string(m, policy=email.policy.compat32)
                                for m in re.split(r"(?m)^(?=Date: [A-Z][a-z]{2}, )", text) if m.startswith("Date: ")]
                total += len(headers_list)
                for headers in headers_list:
                    want_doc = by_subject.get(headers.get("Subject", ""))
                    if want_doc is None:
                        want_doc = by_subject.get(decoded_subject(headers.get("Subject", "")))
                    if want_doc is None:
                        continue
                    got = from_headers(headers)
                    want = expected_mail(want_doc)
                    want["attachments"] = []
                    score_mail(tally, got, want)
        tally.add("messages found", total == expected_total)

    # notmuch on a maildir of the EML files.
    if shutil.which("notmuch"):
        tally = tallies.setdefault("notmuch", Tally())
        with tempfile.TemporaryDirectory() as scratch:
            maildir = os.path.join(scratch, "mail")
            for sub in ("cur", "new", "tmp"):
                os.makedirs(os.path.join(maildir, sub))
            for i, path in enumerate(emls):
                shutil.copy(path, os.path.join(maildir, "cur", f"{i}.eml:2,S"))
            config = os.path.join(scratch, "config")
            open(config, "w").write(f"[database]\npath={maildir}\n[user]\nname=t\nprimary_email=t@t\n"
                                    "[new]\ntags=\n[maildir]\nsynchronize_flags=false\n")
            env = dict(os.environ, NOTMUCH_CONFIG=config)
            run(["notmuch", "new", "--quiet"], env=env)
            shown = run(["notmuch", "show", "--format=json", "--entire-thread=false", "--body=false", "*"], env=env)
            messages = []

            def walk(node):
                if isinstance(node, dict) and "headers" in node:
                    messages.append(node)
                elif isinstance(node, list):
                    for child in node:
                        walk(child)
            walk(json.loads(shown.stdout or "[]"))
            # notmuch keeps one message per Message-ID: the copies of one
            # document in two folders count once when they share theirs.
            distinct = expected_total if layout_has_no_ids(emls) else len(
                {decoded_subject(email.message_from_bytes(open(p, "rb").read()).get("Subject", "")) for p in emls})
            tally.add("messages found", len(messages) == distinct)
            for message in messages:
                headers = message["headers"]
                want_doc = by_subject.get(headers.get("Subject", ""))
                if want_doc is None:
                    continue
                got = from_headers(headers)
                want = expected_mail(want_doc)
                want["attachments"] = []
                # A search by the sender's address must find the message.
                if want["from"][1]:
                    count = run(["notmuch", "count", f"from:{want['from'][1]} and id:{message['id']}"], env=env)
                    got["from"] = (got["from"][0], want["from"][1] if count.stdout.strip() == "1" else "")
                score_mail(tally, got, want)

    for reader in ("mailparser", "postal-mime"):
        results = js_read(modules, reader, emls)
        if results is None:
            continue
        tally = tallies.setdefault(reader, Tally())
        found = 0
        for result in results:
            if "error" in result:
                continue
            want_doc = by_subject.get(result["subject"])
            if want_doc is None:
                continue
            found += 1
            sender = [(a["name"], a["address"]) for a in result["from"]]
            got = {"from": sender[0] if sender else ("", ""),
                   "recipients": [a["address"] for a in result["to"] + result["cc"] if a["address"]],
                   "subject": result["subject"],
                   "date": datetime.datetime.fromisoformat(result["date"].replace("Z", "+00:00"))
                   if result["date"] else None,
                   "attachments": [a for a in result["attachments"] if not (a or "").endswith(".ndl")]}
            score_mail(tally, got, expected_mail(want_doc))
        tally.add("messages found", found == expected_total)
    return tallies


def calendar_tables(out, documents, ical_read, modules):
    by_subject = {d["items"].get("Subject"): d for d in documents if d.get("form") in ("Appointment", "Notice")}
    files = sorted(glob.glob(os.path.join(out, "**", "*.ics"), recursive=True))
    tallies = {}

    def expect(summary_guess, path):
        for subject, document in by_subject.items():
            if os.path.basename(path).startswith(re.sub(r'[\\/:*?"<>|]', " ", subject)):
                return document
        return None

    def score(tally, path, got):
        document = expect(None, path)
        if document is None:
            return
        items = document["items"]
        tally.add("file accepted", got is not None)
        if got is None:
            for row in ICS_ROWS[1:]:
                tally.add(row, False)
            return
        tally.add("SUMMARY", got.get("summary") == items["Subject"])
        kind = items.get("AppointmentType", "0")
        moment = check_readers.description_time(items["StartDateTime"])
        if kind in ("1", "2"):
            tally.add("DTSTART (the right moment)", got.get("start_date") == moment.date().isoformat())
        else:
            tally.add("DTSTART (the right moment)", got.get("start_utc") == moment.astimezone(
                datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S"))
        organizer = check_readers.expected_entries(document, "INetFrom", "From")
        want = ("mailto:" + organizer[0][1]) if organizer and organizer[0][1] else "invalid:nomail"
        tally.add("ORGANIZER", (got.get("organizer") or "").lower() == want.lower())
        attendees = len(check_readers.expected_entries(document, "INetRequiredNames", "RequiredAttendees")) + len(
            check_readers.expected_entries(document, "INetOptionalNames", "OptionalAttendees"))
        tally.add("attendees", got.get("attendees") == attendees)
        if items.get("$Alarm") == 1:
            tally.add("alarm trigger", got.get("trigger") == items.get("$AlarmOffset", 0) * 60)

    try:
        import icalendar
        tally = tallies.setdefault("python3-icalendar", Tally())
        for path in files:
            try:
                event = icalendar.Calendar.from_ical(open(path, "rb").read()).walk("VEVENT")[0]
                start = event.decoded("DTSTART")
                organizer = event.get("ORGANIZER")
                alarms = event.walk("VALARM")
                got = {"summary": str(event.get("SUMMARY")),
                       "start_date": start.isoformat() if not isinstance(start, datetime.datetime) else None,
                       "start_utc": start.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S")
                       if isinstance(start, datetime.datetime) and start.tzinfo else None,
                       "organizer": str(organizer) if organizer is not None else None,
                       "attendees": len(check_readers.as_list(event.get("ATTENDEE"))),
                       "trigger": int(alarms[0].decoded("TRIGGER").total_seconds()) if alarms else None}
            except Exception:
                got = None
            score(tally, path, got)
    except ImportError:
        pass

    if ical_read and os.access(ical_read, os.X_OK) and files:
        tally = tallies.setdefault("libical", Tally())
        lines = {f[0]: f for f in (l.split("\t") for l in run([ical_read] + files).stdout.splitlines())}
        for path in files:
            fields = lines.get(path)
            got = None
            if fields and len(fields) >= 8 and fields[1] == "0":
                start = fields[4]
                got = {"summary": fields[3], "attendees": int(fields[6]), "trigger": int(fields[7]),
                       "start_date": f"{start[:4]}-{start[4:6]}-{start[6:8]}" if len(start) == 8 else None,
                       "start_utc": datetime.datetime.strptime(start, "%Y%m%dT%H%M%SZ").strftime("%Y-%m-%dT%H:%M:%S")
                       if start.endswith("Z") else None,
                       "organizer": None}
                organizer = re.search(r"^ORGANIZER[^:]*:(.*)$", open(path, encoding="utf-8", errors="replace").read(),
                                      re.M)
                got["organizer"] = organizer.group(1).strip() if organizer else None
            score(tally, path, got)

    results = js_read(modules, "ical.js", files)
    if results is not None:
        tally = tallies.setdefault("ical.js", Tally())
        for result in results:
            got = None
            if "error" not in result:
                got = dict(result)
                got["start_date"] = result["start"] if result.get("start_is_date") else None
                got["start_utc"] = result["start"][:19] if result.get("start") and not result.get("start_is_date") \
                    else None
            score(tally, result["file"], got)
    return tallies


def contact_tables(out, documents, modules):
    people = [d for d in documents if d.get("form") == "Person"]
    files = sorted(glob.glob(os.path.join(out, "**", "*.vcf"), recursive=True))
    tallies = {}

    def document_of(path):
        name = os.path.basename(path)
        for d in people:
            full = d["items"].get("FullNameInput") or d["items"].get("FirstName", "")
            if name.startswith(re.sub(r'[\\/:*?"<>|]', " ", full)):
                return d
        return None

    def score(tally, path, got):
        document = document_of(path)
        if document is None:
            return
        items = document["items"]
        tally.add("card accepted", got is not None)
        formatted = " ".join(x for x in (items.get("Title"), items.get("FirstName"), items.get("MiddleInitial"),
                                         items.get("LastName"), items.get("Suffix")) if x)
        tally.add("FN", got is not None and got.get("fn") == formatted)
        tally.add("EMAIL", got is not None and items.get("MailAddress") in (got.get("emails") or []))

    try:
        import vobject
        tally = tallies.setdefault("python3-vobject", Tally())
        for path in files:
            try:
                card = vobject.readOne(open(path, encoding="utf-8", errors="strict").read())
                got = {"fn": card.fn.value if "fn" in card.contents else None,
                       "emails": [e.value for e in card.contents.get("email", [])]}
            except Exception:
                got = None
            score(tally, path, got)
    except ImportError:
        pass

    results = js_read(modules, "vcf", files)
    if results is not None:
        tally = tallies.setdefault("vcf", Tally())
        for result in results:
            got = None
            if "error" not in result:
                emails = result.get("email")
                got = {"fn": result.get("fn"), "emails": emails if isinstance(emails, list) else [emails]}
            score(tally, result["file"], got)
    return tallies


def table(title, rows, by_layout):
    readers = []
    for tallies in by_layout.values():
        for reader in tallies:
            if reader not in readers:
                readers.append(reader)
    lines = [f"### {title}", "", "| property | layout | " + " | ".join(readers) + " |",
             "|---|---|" + "---|" * len(readers)]
    for row in rows:
        for layout, tallies in by_layout.items():
            cells = [tallies[r].cell(row) if r in tallies else "not installed" for r in readers]
            lines.append(f"| {row} | {layout} | " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    parser.add_argument("--ical-read", default=os.path.join(ROOT, "build", "tests", "ical_read"))
    parser.add_argument("--description", default=os.path.join(ROOT, "examples", "mail.json"))
    parser.add_argument("--output", default=os.path.join(ROOT, "docs", "interop.md"))
    args = parser.parse_args()

    description = json.load(open(args.description, encoding="utf-8"))
    documents = description["documents"]
    modules = node_modules()
    mail, calendar, contacts = {}, {}, {}
    with tempfile.TemporaryDirectory() as work:
        store = os.path.join(work, "mail.nsf")
        subprocess.run([os.path.join(args.bin, "pellitrane"), "mkdb", args.description, store], check=True,
                       capture_output=True)
        for layout in ("standard", "classic"):
            out = {}
            for kind in ("mbox", "eml"):
                out[kind] = os.path.join(work, f"{layout}-{kind}")
                os.makedirs(out[kind])
                command = [os.path.join(args.bin, "pellitrane"), "convert", "-q", "--layout", layout,
                           "--log-dir", out[kind], "-o", out[kind], store]
                if kind == "eml":
                    command.insert(3, "--eml")
                subprocess.run(command, capture_output=True)
            mail[layout] = mail_tables(out, documents, modules)
            calendar[layout] = calendar_tables(out["mbox"], documents, args.ical_read, modules)
            contacts[layout] = contact_tables(out["mbox"], documents, modules)

    versions = []
    for tool, command in (("notmuch", ["notmuch", "--version"]), ("mutt", ["mutt", "-v"]), ("node", ["node", "-v"])):
        if shutil.which(tool):
            line = run(command).stdout.splitlines()[0].strip()
            versions.append(line if line.lower().startswith(tool) else f"{tool} {line}")
    for package in ("python3-icalendar", "python3-vobject", "libical3"):
        shown = run(["dpkg-query", "-W", "-f=${Version}", package])
        if shown.returncode == 0:
            versions.append(f"{package} {shown.stdout}")
    if modules:
        for package in NPM_PACKAGES:
            meta = os.path.join(modules, "node_modules", package, "package.json")
            if os.path.exists(meta):
                versions.append(f"{package} {json.load(open(meta))['version']}")

    text = ["# How other programs read the output", "",
            "Measured by `bench/interop/run_interop.py` on the bundled example (`examples/mail.json`):",
            "every message, calendar entry and contact is converted in both layouts and read by each program;",
            "a cell says `yes` when every item came back right, else how many of them did (`right/all`),",
            "`—` when the reader does not give that property.", "",
            "Reader versions: " + ", ".join(versions) + ".", "",
            "Not measured here: GMime, mu, formail/mb2md, Thunderbird, Evolution, node-ical, vcard4, calcurse,",
            "khal, khard and abook are not installed on this machine (Thunderbird has no headless way to",
            "read local folders that a script can drive).", "",
            table("Mail (MBOX and EML)", MAIL_ROWS, mail), table("iCalendar", ICS_ROWS, calendar),
            table("vCard", VCF_ROWS, contacts)]
    open(args.output, "w", encoding="utf-8").write("\n".join(text))
    print("\n".join(text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
