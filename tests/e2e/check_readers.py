#!/usr/bin/python3
"""Converts database descriptions with `pellitrane convert` in both layouts
and reads every output file back with independent readers: Python's mailbox
and email (policy.default) for MBOX and EML files, python3-icalendar and
libical (through the ical_read program) for iCalendar files, and
python3-vobject for vCards. In the standard layout every value must come
back as the description holds it and no reader may register a defect; in
the classic layout the files keep their own layout, and the fixes both
layouts share are checked.

usage: check_readers.py BIN_DIR ICAL_READ WORK_DIR DESCRIPTION...

A DESCRIPTION is a .json file, or gen:SEED:COUNT for a database of COUNT
documents of every kind that bin/pellitrane-gen writes for SEED.

Exits 0 when every check passes, else prints the failed checks and exits 1.
"""

import datetime
import email
import email.header
import email.policy
import email.utils
import glob
import json
import mailbox
import os
import re
import shutil
import subprocess
import sys

failures = []


def fail(where, text):
    failures.append(f"{where}: {text}")


def check_equal(where, actual, expected):
    if actual != expected:
        fail(where, f"got {actual!r}, expected {expected!r}")


# --- what the description says -------------------------------------------

def as_list(value):
    if value is None:
        return []
    return value if isinstance(value, list) else [value]


def item_text(document, name):
    value = document["items"].get(name)
    if isinstance(value, list):
        return ";".join(value)
    return value if isinstance(value, str) else ""


def parse_piece(piece):
    """(display name, address) that one Notes or Internet name stands for."""
    piece = piece.strip()
    if piece in ("", "."):
        return "", ""
    match = re.match(r'^(.*)<([^<>\s]+@[^<>\s]+)>\s*$', piece)
    if match:
        return match.group(1).strip().strip('"').strip(), match.group(2)
    if re.match(r'^[^\s/<>"]+@[^\s/<>"]+$', piece):
        return "", piece
    if "CN=" in piece:
        return piece.split("CN=", 1)[1].split("/")[0], ""
    return piece.split("/")[0], ""


SEPARATORS = set(b" \t.,;:\"()<>[]\\@")


def untagged(component):
    component = component.strip()
    for tag in ("CN=", "OU=", "O=", "C="):
        if component[:len(tag)].upper() == tag:
            return component[len(tag):].strip()
    return component


def placeholder_address(name):
    """The address docs/interop.md gives a person without one."""
    components = name.split("/")
    components[-1] = components[-1].split("@")[0]
    local, dot = "", False
    for byte in untagged(components[0]).encode("utf-8"):
        if byte in SEPARATORS:
            dot = bool(local)
            continue
        piece = chr(byte) if chr(byte).isascii() and (chr(byte).isalnum() or chr(byte) in "-_") else "=%02X" % byte
        if len(local) + dot + len(piece) > 64:
            break
        local += ("." if dot else "") + piece
        dot = False
    labels = []
    for component in components[1:]:
        label = ""
        for byte in untagged(component).encode("utf-8"):
            c = chr(byte)
            label += c if c.isascii() and (c.isalnum() or c == "-") else "-" if c in " ._" else "%02X" % byte
        label = label[:63].strip("-")
        if label:
            labels.append(label)
    return f"{local}@{'.'.join(labels)}.invalid" if labels else f"{local}@notes.invalid"


def expected_entries(document, internet_item, notes_item):
    """The (display name, address) pairs of one address header."""
    names = [n for n in as_list(document["items"].get(notes_item)) if n.strip()]
    internet = [i for i in as_list(document["items"].get(internet_item)) if i.strip()]
    if len(internet) != len(names):
        pairs = [(n, "") for n in names] if not internet else [("", i) for i in internet]
    else:
        pairs = list(zip(names, internet))
    entries = []
    for name, inet in pairs:
        name_display, name_address = parse_piece(name)
        inet_display, inet_address = parse_piece(inet)
        display = name_display or inet_display
        address = inet_address or name_address
        if not address and display:
            address = placeholder_address(name if "/" in name or "CN=" in name else display)
        if display == address:
            display = ""
        if display or address:
            entries.append((display, address))
    return entries


def description_time(value):
    return datetime.datetime.fromisoformat(value["datetime"])


# --- mail ----------------------------------------------------------------

def header_entries(header):
    """(display name, address) per entry of a parsed address header; a group
    without members is a name without an address."""
    entries = []
    for group in header.groups:
        if group.display_name is not None and not group.addresses:
            entries.append((group.display_name, ""))
        for address in group.addresses:
            entries.append((address.display_name, address.addr_spec))
    return entries


def check_defects(where, message):
    for part in message.walk():
        for defect in part.defects:
            fail(where, f"defect {type(defect).__name__} in a {part.get_content_type()} part")
        for name, value in part.items():
            for defect in getattr(value, "defects", ()):
                fail(where, f"defect {type(defect).__name__} in the {name} field: {defect}")


def attachment_bytes(attachment):
    import base64
    if "base64" in attachment:
        return base64.b64decode(attachment["base64"])
    if "text" in attachment:
        return attachment["text"].encode("utf-8")
    seed = attachment.get("seed", 0)
    return bytes((i * 31 + seed) % 256 for i in range(attachment["size"]))


def check_standard_message(where, message, document, unread, ids):
    check_defects(where, message)
    items = document["items"]
    check_equal(where + " MIME-Version", message.get("MIME-Version"), "1.0")
    check_equal(where + " Subject", str(message.get("Subject", "")), items.get("Subject", ""))
    for field, internet, notes in (("From", "INetFrom", "From"), ("To", "INetSendTo", "SendTo"),
                                   ("Cc", "InetCopyTo", "CopyTo"), ("Bcc", "InetBlindCopyTo", "BlindCopyTo")):
        wanted = expected_entries(document, internet, notes)
        header = message.get(field)
        got = header_entries(header) if header is not None else []
        check_equal(f"{where} {field}", got, wanted)
    if "PostedDate" in items:
        check_equal(where + " Date", message["Date"].datetime, description_time(items["PostedDate"]))
    message_id = message.get("Message-ID")
    if not message_id or not re.match(r"^<[^<>\s]+@[^<>\s]+>$", str(message_id)):
        fail(where, f"Message-ID {message_id!r}")
    previous = ids.setdefault(document["key"], str(message_id))
    check_equal(where + " Message-ID of every copy", str(message_id), previous)
    if unread is not None:
        check_equal(where + " Status", message.get("Status"), "O" if unread else "RO")
        check_equal(where + " X-Mozilla-Status", message.get("X-Mozilla-Status"), "0000" if unread else "0001")
    body = message.get_body(("html", "plain"))
    if body is None:
        fail(where, "no text body")
    else:
        body.get_content()  # decodes as its charset says, or raises
    names = [a["name"] for a in document.get("attachments", []) if a.get("fault") != "detach"]
    files = [p for p in message.iter_attachments() if not (p.get_filename() or "").endswith(".ndl")]
    files = [p for p in files if p.get_filename() != "InternetHeaders.txt"]
    check_equal(where + " attachment names", [p.get_filename() for p in files], names)
    by_name = {a["name"]: a for a in document.get("attachments", [])}
    for part in files:
        name = part.get_filename()
        if name in by_name and by_name[name].get("size", 1) < 31457280:
            check_equal(f"{where} bytes of {name}", part.get_content(), attachment_bytes(by_name[name]))


def read_mbox_messages(path, standard):
    data = open(path, "rb").read()
    if standard:
        if b"\r" in data.replace(b"\r\n", b""):
            pass  # a bare CR inside a body is content
        if b"\r\n" in data:
            fail(path, "CR LF line ends in a standard MBOX file")
        lines = data.split(b"\n")
        for number, line in enumerate(lines):
            if line.startswith(b"From "):
                if not re.match(rb"^From \S+ (Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                                rb"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ \d]\d "
                                rb"\d\d:\d\d:\d\d \d{4}$", line):
                    fail(path, f"separator line {line!r}")
                if number > 0 and lines[number - 1] != b"":
                    fail(path, f"no empty line before the separator of line {number + 1}")
    box = mailbox.mbox(path, create=False)
    messages = []
    for key in box.keys():
        raw = box.get_bytes(key)
        raw = re.sub(rb"(?m)^>(>*From )", rb"\1", raw)
        messages.append(email.message_from_bytes(raw, policy=email.policy.default))
    box.close()
    return messages


def folder_entries(description):
    """Per document key: whether its Inbox entry marks it unread."""
    unread = {}
    for view in description.get("views", []):
        if view["name"] != "($Inbox)":
            continue
        for entry in view.get("entries", []):
            if isinstance(entry, dict):
                unread[entry["document"]] = entry.get("unread", False)
            elif isinstance(entry, str):
                unread.setdefault(entry, False)
    return unread


# The forms written as something other than mail.
OTHER_KINDS = ("Appointment", "Notice", "Person", "Group")


def check_mail(out, description, standard, eml):
    documents = {d["key"]: d for d in description["documents"]}
    by_subject = {}
    for d in documents.values():
        if d.get("form") in ("Memo", "Reply", "Return Receipt", "NonDelivery Report", "Task"):
            by_subject.setdefault(d["items"].get("Subject", ""), d)
        elif standard and d.get("form") not in OTHER_KINDS and ({"Subject", "Body"} & set(d.get("items", {}))):
            # A document of another form is a mail of the standard layout.
            by_subject.setdefault(d["items"].get("Subject", ""), d)
    unread_of = folder_entries(description)
    ids = {}
    seen = 0
    if eml:
        paths = sorted(glob.glob(os.path.join(out, "**", "*.eml"), recursive=True))
        messages = [(p, email.message_from_bytes(open(p, "rb").read(), policy=email.policy.default)) for p in paths]
    else:
        messages = []
        for path in sorted(glob.glob(os.path.join(out, "**", "MboxFile.mbx"), recursive=True)):
            messages += [(path, m) for m in read_mbox_messages(path, standard)]
    for path, message in messages:
        seen += 1
        subject = str(message.get("Subject", ""))
        if not standard:
            subject = str(email.header.make_header(email.header.decode_header(message.get("Subject", ""))))
        document = by_subject.get(subject)
        if document is None:
            fail(path, f"a message whose subject {subject!r} names no document")
            continue
        where = f"{os.path.relpath(path, out)} [{document['key']}]"
        if standard:
            check_standard_message(where, message, document, None, ids)
            if not eml:
                status = message.get("Status")
                if status not in ("O", "RO"):
                    fail(where, f"Status {status!r}")
        elif "From" in document["items"] and message.get("From") is None:
            fail(where, "no From field")  # a Memo without a Subject keeps its sender in both layouts
    if seen == 0:
        fail(out, "no messages")
    # A document that is unread in one folder shows it there: checked on the
    # folders with a single entry per document, the Inbox of the example.
    if standard and not eml:
        for path in glob.glob(os.path.join(out, "**", "Inbox", "MboxFile.mbx"), recursive=True):
            for message in read_mbox_messages(path, True):
                document = by_subject.get(str(message.get("Subject", "")))
                if document and document["key"] in unread_of:
                    check_equal(f"Inbox [{document['key']}] Status", message.get("Status"),
                                "O" if unread_of[document["key"]] else "RO")


# --- calendar and contacts -------------------------------------------------

def utc_text(value):
    moment = description_time(value).astimezone(datetime.timezone.utc)
    return moment.strftime("%Y%m%dT%H%M%SZ")


def check_calendar(out, description, standard, ical_read):
    import icalendar
    documents = {d["items"].get("Subject"): d for d in description["documents"]
                 if d.get("form") in ("Appointment", "Notice")}
    paths = sorted(glob.glob(os.path.join(out, "**", "*.ics"), recursive=True))
    if not paths and documents:
        fail(out, "no iCalendar files")
    libical = {}
    if standard and paths and ical_read:
        result = subprocess.run([ical_read] + paths, capture_output=True, text=True)
        for line in result.stdout.splitlines():
            fields = line.split("\t")
            libical[fields[0]] = fields
    for path in paths:
        where = os.path.relpath(path, out)
        raw = open(path, "rb").read()
        if not standard:
            # The classic layout: the alarm keeps its sign.
            for match in re.finditer(rb"TRIGGER:(\S+)", raw):
                if b"--" in match.group(1) or b"PT-" in match.group(1):
                    fail(where, f"trigger {match.group(1)!r}")
            continue
        raw.decode("utf-8")
        if re.search(rb"[^\r]\n|\r[^\n]", raw):
            fail(where, "a line end other than CR LF")
        for line in raw.split(b"\r\n"):
            if len(line) > 75:
                fail(where, f"a line of {len(line)} octets")
        calendar = icalendar.Calendar.from_ical(raw)
        check_equal(where + " VERSION", str(calendar.get("VERSION")), "2.0")
        if not calendar.get("PRODID"):
            fail(where, "no PRODID")
        events = calendar.walk("VEVENT")
        check_equal(where + " events", len(events), 1)
        if not events:
            continue
        event = events[0]
        summary = str(event.get("SUMMARY", ""))
        document = documents.get(summary)
        if document is None:
            fail(where, f"SUMMARY {summary!r} names no document")
            continue
        items = document["items"]
        for name in ("UID", "DTSTAMP", "DTSTART"):
            if name not in event:
                fail(where, f"no {name}")
        kind = items.get("AppointmentType", "0")
        start = event.decoded("DTSTART")
        if kind in ("1", "2"):
            check_equal(where + " all-day start", start, description_time(items["StartDateTime"]).date())
            check_equal(where + " all-day end", event.decoded("DTEND"),
                        start + datetime.timedelta(days=max(1, (description_time(items["EndDateTime"]).date()
                                                                - start).days + 1)))
        else:
            check_equal(where + " DTSTART", start, description_time(items["StartDateTime"]))
        organizer = event.get("ORGANIZER")
        wanted_organizer = expected_entries(document, "INetFrom", "From")
        if wanted_organizer:
            display, address = wanted_organizer[0]
            check_equal(where + " ORGANIZER", str(organizer), f"mailto:{address}")
            check_equal(where + " ORGANIZER CN", organizer.params.get("CN") if organizer else None, display or None)
        attendees = as_list(event.get("ATTENDEE"))
        wanted = [(d, a, "REQ-PARTICIPANT") for d, a in
                  expected_entries(document, "INetRequiredNames", "RequiredAttendees")]
        wanted += [(d, a, "OPT-PARTICIPANT") for d, a in
                   expected_entries(document, "INetOptionalNames", "OptionalAttendees")]
        got = [(a.params.get("CN", ""), str(a)[7:] if str(a).startswith("mailto:") else "", a.params.get("ROLE"))
               for a in attendees]
        check_equal(where + " ATTENDEE", got, wanted)
        check_equal(where + " CLASS", str(event.get("CLASS", "")),
                    "PRIVATE" if items.get("OrgConfidential") == "1" else "")
        categories = []
        if "CATEGORIES" in event:
            for c in as_list(event["CATEGORIES"]):
                categories += [str(x) for x in c.cats]
        check_equal(where + " CATEGORIES", categories, as_list(items.get("Categories")))
        if "Location" in items and items["Location"]:
            check_equal(where + " LOCATION", str(event.get("LOCATION")), items["Location"])
        alarms = event.walk("VALARM")
        if items.get("$Alarm") == 1:
            check_equal(where + " alarm", len(alarms), 1)
            if alarms:
                check_equal(where + " TRIGGER", alarms[0].decoded("TRIGGER"),
                            datetime.timedelta(minutes=items.get("$AlarmOffset", 0)))
        if path in libical:
            fields = libical[path]
            if len(fields) < 8:
                fail(where, f"libical could not read it: {fields}")
                continue
            check_equal(where + " libical errors", fields[1], "0")
            check_equal(where + " libical SUMMARY", fields[3], summary)
            check_equal(where + " libical UID", fields[2], str(event.get("UID")))
            if kind not in ("1", "2"):
                check_equal(where + " libical DTSTART", fields[4], utc_text(items["StartDateTime"]))
            check_equal(where + " libical attendees", int(fields[6]), len(wanted))
        elif standard and ical_read:
            fail(where, "libical gave no line")


def group_name(items):
    return items.get("ListName") or items.get("ListDescription") or ""


def member_matches(member, person):
    """Whether a group's member names this contact: by address or by name, in any letter case."""
    display, address = (parse_piece(member) if member.strip() else ("", ""))
    items = person["items"]
    addresses = {a.lower() for f in ("MailAddress", "email_1") for a in as_list(items.get(f)) if a}
    names = {" ".join(x for x in parts if x).lower() for parts in (
        (items.get("FullNameInput"),), (items.get("FirstName"), items.get("LastName")),
        (items.get("FirstName"), items.get("MiddleInitial"), items.get("LastName")))}
    names.discard("")
    return (address and address.lower() in addresses) or (display and display.lower() in names)


def check_group_card(where, card, groups, persons, card_uids):
    """A group's card: its name; a member for every contact the group's members name,
    each that contact's card; the others by their address."""
    name = card.fn.value
    group = groups.get(name)
    if group is None:
        fail(where, f"FN {name!r} names no group")
        return
    members = [c.value for c in card.getChildren() if c.name == "X-ADDRESSBOOKSERVER-MEMBER"]
    cards, addresses = set(), []
    for member in as_list(group["items"].get("Members")):
        if not member.strip():
            continue
        matched = [i for i, p in enumerate(persons) if member_matches(member, p)]
        cards.update(matched)
        if not matched:
            display, address = parse_piece(member)
            value = "mailto:" + (address or placeholder_address(member if "/" in member or "CN=" in member
                                                                else display))
            if value not in addresses:
                addresses.append(value)
    check_equal(where + " members by address", [m for m in members if m.startswith("mailto:")], addresses)
    uids = [m[9:] for m in members if m.startswith("urn:uuid:")]
    check_equal(where + " members that are contacts", len(uids), len(cards))
    for uid in uids:
        if uid not in card_uids:
            fail(where, f"member urn:uuid:{uid} is no contact's card")


def check_contacts(out, description, standard):
    import vobject
    people = {}
    persons = [d for d in description["documents"] if d.get("form") == "Person"]
    groups = {}
    for d in description["documents"]:
        if d.get("form") == "Person":
            people.setdefault((d["items"].get("FirstName", ""), d["items"].get("LastName", "")), d)
        elif d.get("form") == "Group":
            groups.setdefault(group_name(d["items"]), d)
    group_cards = []
    paths = sorted(glob.glob(os.path.join(out, "**", "*.vcf"), recursive=True))
    if not paths and people:
        fail(out, "no vCard files")
    card_uids = set()
    for path in paths:
        if not standard:
            continue
        where = os.path.relpath(path, out)
        raw = open(path, "rb").read()
        text = raw.decode("utf-8")
        for line in raw.split(b"\r\n"):
            if len(line) > 75:
                fail(where, f"a line of {len(line)} octets")
        if "QUOTED-PRINTABLE" in text.upper():
            fail(where, "quoted-printable")
        card = vobject.readOne(text)  # strict: an unreadable line raises
        check_equal(where + " VERSION", card.version.value, "3.0")
        kind = card.contents.get("x-addressbookserver-kind")
        if kind and kind[0].value == "group":
            group_cards.append((where, card))
            continue
        card_uids.add(card.uid.value)
        n = card.n.value
        document = people.get((n.given, n.family))
        if document is None:
            fail(where, f"N {n!r} names no contact")
            continue
        items = document["items"]
        if not card.contents.get("uid"):
            fail(where, "no UID")
        formatted = " ".join(x for x in (items.get("Title"), items.get("FirstName"), items.get("MiddleInitial"),
                                         items.get("LastName"), items.get("Suffix")) if x)
        check_equal(where + " FN", card.fn.value, formatted)
        emails = [e.value for e in card.contents.get("email", [])]
        if items.get("MailAddress"):
            check_equal(where + " EMAIL", emails[:1], [items["MailAddress"]])
        if items.get("CompanyName"):
            check_equal(where + " ORG", card.org.value[0], items["CompanyName"])
        for adr in card.contents.get("adr", []):
            v = adr.value
            if not any((v.box, v.extended, v.street, v.city, v.region, v.code, v.country)):
                fail(where, "an empty ADR")
        street = items.get("OfficeStreetAddress")
        if street:
            streets = [a.value.street for a in card.contents.get("adr", [])]
            if street.replace("\r\n", "\n") not in streets:
                fail(where, f"street {street!r} not in {streets!r}")
        if "Birthday" in items:
            check_equal(where + " BDAY", card.bday.value, description_time(items["Birthday"]).date().isoformat()
                        if "T" in items["Birthday"]["datetime"] else items["Birthday"]["datetime"])
        if "Comment" in items and isinstance(items["Comment"], str):
            check_equal(where + " NOTE", card.note.value, items["Comment"])
        # The contact's own categories, then the groups that list it.
        categories = []
        for c in card.contents.get("categories", []):
            categories += c.value
        wanted = as_list(items.get("Categories"))
        for name, group in groups.items():
            if name and name not in wanted and any(member_matches(m, document)
                                                   for m in as_list(group["items"].get("Members")) if m.strip()):
                wanted.append(name)
        check_equal(where + " CATEGORIES", categories, wanted)
    for where, card in group_cards:
        check_group_card(where, card, groups, persons, card_uids)


def convert(bin_dir, store, out, layout, eml):
    os.makedirs(out, exist_ok=True)
    command = [os.path.join(bin_dir, "pellitrane"), "convert", "-q", "--layout", layout, "--log-dir", out,
               "-o", out, store]
    if eml:
        command.insert(3, "--eml")
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode not in (0, 1):
        fail(out, f"convert ended with {result.returncode}: {result.stderr}")


def main(argv):
    if len(argv) < 5:
        print(__doc__)
        return 2
    bin_dir, ical_read, work = argv[1], argv[2], argv[3]
    if not os.access(ical_read, os.X_OK):
        print("libical's reader is not built: the iCalendar files are read by python3-icalendar only")
        ical_read = None
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for description_path in argv[4:]:
        if description_path.startswith("gen:"):
            _, seed, count = description_path.split(":")
            generator = os.path.join(bin_dir, "pellitrane-gen")
            if not os.access(generator, os.X_OK):
                print(f"{generator} is not built: the generated database is left out")
                continue
            description_path = os.path.join(work, f"generated-{seed}.json")
            subprocess.run([generator, "--documents", count, "--seed", seed, "--calendar", "20", "--contacts", "15",
                            "--groups", "5", "--tasks", "10", "--small-attachments", "30", "--unread", "30",
                            "--folders", "3", "-o", description_path], check=True)
        description = json.load(open(description_path, encoding="utf-8"))
        name = os.path.splitext(os.path.basename(description_path))[0]
        store = os.path.join(work, name + ".nsf")
        result = subprocess.run([os.path.join(bin_dir, "pellitrane"), "mkdb", description_path, store],
                                capture_output=True, text=True)
        if result.returncode != 0:
            fail(description_path, f"mkdb: {result.stderr}")
            continue
        for layout in ("standard", "classic"):
            for eml in (False, True):
                out = os.path.join(work, f"{name}-{layout}-{'eml' if eml else 'mbox'}")
                convert(bin_dir, store, out, layout, eml)
                check_mail(out, description, layout == "standard", eml)
                if not eml:
                    check_calendar(out, description, layout == "standard", ical_read)
                    check_contacts(out, description, layout == "standard")
    for line in failures[:200]:
        print(line)
    if len(failures) > 200:
        print(f"... and {len(failures) - 200} more")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
