#!/usr/bin/python3
"""Converts database descriptions with `pellitrane convert` in both layouts
and reads every output file back with independent readers: Python's mailbox
and email (policy.default) for MBOX and EML files, python3-icalendar and
libical (through the ical_read program) for iCalendar files, and
python3-vobject for vCards. In the standard layout every value must come
back as the description holds it and no reader may register a defect: the
subject, date and Message-ID, every display name and address of From, To,
Cc and Bcc (a name without an address with its .invalid one), the read mark
of each folder's entry, In-Reply-To and References of a reply whose parent
is in the store, and each attachment's name and bytes; in MBOX files, EML
files and the Thunderbird tree. In the classic layout the files keep their
own layout, and the fixes both layouts share are checked.

usage: check_readers.py BIN_DIR ICAL_READ WORK_DIR DESCRIPTION...

A DESCRIPTION is a .json file; gen:SEED:COUNT for a database of COUNT
documents of every kind that bin/pellitrane-gen writes for SEED, with
gen:SEED:COUNT:faults its damaged documents and folders too; or dxl:FOLDER
for a folder of DXL files that `pellitrane import-dxl` reads, the values
expected being what the DXL holds.

Exits 0 when every check passes, else prints the failed checks and exits 1.
Known faults of the program are printed as such and do not fail.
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


# --- what a DXL export holds ----------------------------------------------

DXL = "{http://www.lotus.com/dxl}"

# The files at the top of an export folder that name system folders.
DXL_FOLDERS = {"inbox": "($Inbox)", "sent": "($Sent)", "drafts": "($Drafts)", "trash": "($Trash)",
               "to do": "($ToDo)", "calendar": "($Meetings)", "contacts": "My Contacts"}

# The Internet header a MIME part item of a mail holds, by item name.
MIME_HEADERS = {"Subject": "Subject", "From": "From", "SendTo": "To", "CopyTo": "Cc",
                "$MessageID": "Message-ID", "PostedDate": "Date"}


def dxl_time(text):
    """{"datetime": ISO text} of a DXL date-time such as 20240304T091500,00+01."""
    match = re.match(r"^(\d{4})(\d\d)(\d\d)T(\d\d)(\d\d)(\d\d)(?:,\d+)?(?:([+-]\d\d)(\d\d)?|Z)?$", text)
    if not match:
        return None
    y, mo, d, h, mi, se, zone_hours, zone_minutes = match.groups()
    zone = f"{zone_hours}:{zone_minutes or '00'}" if zone_hours else "+00:00"
    return {"datetime": f"{y}-{mo}-{d}T{h}:{mi}:{se}{zone}"}


def mime_header_value(item, raw):
    """The value of the header line a MIME part item holds, as a description
    value: addresses as a list, a date as a date-time, text decoded."""
    text = raw.decode("utf-8", "replace")
    match = re.search(r"[A-Za-z-]+: (.*?)\r\n(?![ \t])", text, re.S)
    value = match.group(1) if match else ""
    header = MIME_HEADERS.get(item)
    if header in ("From", "To", "Cc"):
        return [email.utils.formataddr(pair) for pair in email.utils.getaddresses([value])]
    if header == "Date":
        return {"datetime": email.utils.parsedate_to_datetime(value).isoformat()}
    return str(email.header.make_header(email.header.decode_header(value)))


def dxl_document(note):
    import base64
    info = note.find(DXL + "noteinfo")
    document = {"key": info.get("unid"), "unid": info.get("unid"), "form": note.get("form"), "items": {},
                "attachments": []}
    if note.get("parent"):
        document["parent"] = note.get("parent")
    items = document["items"]
    for item in note.findall(DXL + "item"):
        name = item.get("name")
        texts = [t.text or "" for t in item.iter(DXL + "text")]
        times = [dxl_time(t.text or "") for t in item.iter(DXL + "datetime")]
        raw = item.find(DXL + "rawitemdata")
        if name == "$FILE":
            for file in item.iter(DXL + "file"):
                data = "".join((file.find(DXL + "filedata").text or "").split())
                document["attachments"].append({"name": file.get("name"), "base64": data})
        elif raw is not None and raw.get("type") == "502" and name in MIME_HEADERS:
            items[name] = mime_header_value(name, base64.b64decode(raw.text))
        elif item.find(DXL + "textlist") is not None:
            items[name] = texts
        elif item.find(DXL + "text") is not None:
            items[name] = texts[0]
        elif item.find(DXL + "datetime") is not None and times[0]:
            items[name] = times[0]
    if document["form"] is None:
        document["form"] = items.get("Form")
    mime = note.find(DXL + "mime")
    if mime is not None:
        # A mail kept as MIME: its own thread fields and attached files.
        message = email.message_from_string(mime.text, policy=email.policy.default)
        for field, item in (("In-Reply-To", "In_Reply_To"), ("References", "References")):
            if message.get(field):
                items[item] = str(message[field])
        document["attachments"] = [{"name": part.get_filename()} for part in message.iter_attachments()]
    return document


def dxl_description(folder):
    """The description a DXL export folder stands for: its documents, each
    in the folder its file names and in ($All), every entry read."""
    import xml.etree.ElementTree as ElementTree
    documents, views = {}, {}
    for path in sorted(glob.glob(os.path.join(folder, "**", "*.dxl"), recursive=True)):
        name = os.path.splitext(os.path.relpath(path, folder))[0]
        view = DXL_FOLDERS.get(name.lower(), name.replace(os.sep, "\\"))
        entries = views.setdefault(view, [])
        for note in ElementTree.parse(path).getroot():
            if note.tag in (DXL + "document", DXL + "note"):
                document = dxl_document(note)
                documents.setdefault(document["key"], document)
                entries.append(document["key"])
    views["($All)"] = list(documents)
    return {"documents": list(documents.values()),
            "views": [{"name": name, "entries": entries} for name, entries in views.items()]}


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
    if items.get("$MessageID"):
        check_equal(where + " Message-ID", str(message_id), items["$MessageID"])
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
        known = name in by_name and {"base64", "text", "size"} & set(by_name[name])
        if known and by_name[name].get("size", 1) < 31457280:
            check_equal(f"{where} bytes of {name}", part.get_payload(decode=True), attachment_bytes(by_name[name]))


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


# The forms written as something other than mail.
OTHER_KINDS = ("Appointment", "Notice", "Person", "Group")


# The folders the system names, as the default tree and the Thunderbird
# tree name them.
SYSTEM_FOLDERS = {"($Inbox)": ("Inbox", "Inbox"), "($Sent)": ("Sent Items", "Sent"),
                  "($Drafts)": ("Drafts", "Drafts"), "($Trash)": ("Trash", "Trash"),
                  "($JunkMail)": ("Junk E-mail", "Junk"), "($ToDo)": ("Tasks", "Tasks")}

# The mail forms of an output: MBOX files in a directory per folder, EML
# files in a directory per folder, MBOX files named after their folders.
WAYS = ("mbox", "eml", "thunderbird")


def folder_path(view_name, way):
    """The path below the database's output folder of a view's mails."""
    system = SYSTEM_FOLDERS.get(view_name)
    if system:
        return system[1] if way == "thunderbird" else system[0]
    parts = view_name.split("\\")
    if way == "thunderbird":
        return "/".join([p + ".sbd" for p in parts[:-1]] + parts[-1:])
    return "/".join(parts)


def read_marks(description, way):
    """Folder path -> {document key: whether its entry there is unread}; a
    document listed twice in one folder with different marks is left out."""
    marks = {}
    for view in description.get("views", []):
        folder = marks.setdefault(folder_path(view["name"], way), {})
        for entry in view.get("entries", []):
            if isinstance(entry, dict):
                key, unread = entry["document"], bool(entry.get("unread", False))
            elif isinstance(entry, str):
                key, unread = entry, False
            else:
                continue
            folder[key] = unread if folder.get(key, unread) == unread else None
    return marks


def mail_files(out, way):
    """(path, folder path below the database's folder) of every mail file."""
    files = []
    for database in sorted(glob.glob(os.path.join(out, "*", ""))):
        for root, _, names in os.walk(database):
            for name in sorted(names):
                path = os.path.join(root, name)
                folder = os.path.relpath(root, database)
                if way == "mbox" and name == "MboxFile.mbx":
                    files.append((path, folder))
                elif way == "eml" and name.endswith(".eml"):
                    files.append((path, folder))
                elif way == "thunderbird" and not name.startswith(".") and os.path.splitext(name)[1] == "" \
                        and open(path, "rb").read(5) == b"From ":
                    files.append((path, os.path.normpath(os.path.join(folder, name))))
    return files


def parent_keys(description):
    """Document key -> the key of the parent its $REF (or DXL parent) names
    in the same description, or None for a parent that is not there."""
    import base64
    by_unid = {d["unid"].upper(): d["key"] for d in description["documents"] if d.get("unid")}
    parents = {}
    for d in description["documents"]:
        unid = d.get("parent")
        ref = d.get("items", {}).get("$REF")
        if isinstance(ref, dict) and ref.get("type") == 4:
            words = base64.b64decode(ref["raw"])[4:20]
            unid = "".join("%08X" % int.from_bytes(words[i:i + 4], "little") for i in range(0, 16, 4))
        if unid:
            parents[d["key"]] = by_unid.get(unid.upper())
    return parents


def id_list(value):
    return " ".join(str(value).split()) if value is not None else None


def check_threads(written, description, ids):
    """A reply whose parent is in the store names the parent's Message-ID as
    written in In-Reply-To, and the chain of parents, oldest first, in
    References; a mail without a parent there names none, unless its own
    items or kept MIME message give the fields."""
    parents = parent_keys(description)
    for where, message, document in written:
        items = document["items"]
        own_reply, own_references = items.get("In_Reply_To"), items.get("References")
        chain, key = [], parents.get(document["key"])
        while key is not None and key not in chain and key in ids:
            chain.insert(0, key)
            key = parents.get(key)
        in_reply_to = id_list(message.get("In-Reply-To"))
        references = id_list(message.get("References"))
        if own_reply:
            check_equal(where + " In-Reply-To", in_reply_to, id_list(own_reply))
        elif chain:
            check_equal(where + " In-Reply-To", in_reply_to, ids[chain[-1]])
        else:
            check_equal(where + " In-Reply-To", in_reply_to, None)
        if own_references:
            check_equal(where + " References", references, id_list(own_references))
        elif chain:
            check_equal(where + " References", references, " ".join(ids[k] for k in chain))
        else:
            check_equal(where + " References", references, None)


def check_mail(out, description, standard, way):
    documents = {d["key"]: d for d in description["documents"]}
    by_subject = {}
    for d in documents.values():
        if d.get("form") in ("Memo", "Reply", "Return Receipt", "NonDelivery Report", "Task"):
            by_subject.setdefault(d["items"].get("Subject", ""), d)
        elif standard and d.get("form") not in OTHER_KINDS and ({"Subject", "Body"} & set(d.get("items", {}))):
            # A document of another form is a mail of the standard layout.
            by_subject.setdefault(d["items"].get("Subject", ""), d)
    marks = read_marks(description, way)
    ids = {}
    written = []
    seen = 0
    for path, folder in mail_files(out, way):
        if way == "eml":
            messages = [email.message_from_bytes(open(path, "rb").read(), policy=email.policy.default)]
        else:
            messages = read_mbox_messages(path, standard)
        for message in messages:
            seen += 1
            subject = str(message.get("Subject", ""))
            if not standard:
                subject = str(email.header.make_header(email.header.decode_header(message.get("Subject", ""))))
            document = by_subject.get(subject)
            if document is None:
                fail(path, f"a message whose subject {subject!r} names no document")
                continue
            where = f"{os.path.relpath(path, out)} [{document['key']}]"
            if not standard:
                if "From" in document["items"] and message.get("From") is None:
                    fail(where, "no From field")  # a Memo without a Subject keeps its sender in both layouts
                continue
            check_standard_message(where, message, document, marks.get(folder, {}).get(document["key"]), ids)
            written.append((where, message, document))
            status = message.get("Status")
            if status not in ("O", "RO"):
                fail(where, f"Status {status!r}")
    if seen == 0:
        fail(out, "no messages")
    check_threads(written, description, ids)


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


def unreadable(document):
    """Whether the store gives none of the document's items."""
    return document.get("fault") in ("open", "read")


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
    # The contacts that can be read: a group names the others by address.
    persons = [d for d in description["documents"] if d.get("form") == "Person" and not unreadable(d)]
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
        if not card.contents.get("uid") or not card.fn.value:
            fail(where, "a card without a UID or a name")
            continue
        card_uids.add(card.uid.value)
        n = card.n.value
        document = people.get((n.given, n.family))
        if document is None:
            fail(where, f"N {n!r} names no contact")
            continue
        items = document["items"]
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


def convert(bin_dir, store, out, layout, way):
    os.makedirs(out, exist_ok=True)
    command = [os.path.join(bin_dir, "pellitrane"), "convert", "-q", "--layout", layout, "--log-dir", out,
               "-o", out, store]
    command[3:3] = {"mbox": [], "eml": ["--eml"], "thunderbird": ["--tree", "thunderbird"]}[way]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode not in (0, 1):
        fail(out, f"convert ended with {result.returncode}: {result.stderr}")


def generated_description(bin_dir, work, source):
    """gen:SEED:COUNT[:faults]: the description pellitrane-gen writes, or None."""
    _, seed, count, *faults = source.split(":")
    generator = os.path.join(bin_dir, "pellitrane-gen")
    if not os.access(generator, os.X_OK):
        print(f"{generator} is not built: the generated database is left out")
        return None
    path = os.path.join(work, f"generated-{seed}{'-faults' if faults else ''}.json")
    subprocess.run([generator, "--documents", count, "--seed", seed, "--calendar", "20", "--contacts", "15",
                    "--groups", "5", "--tasks", "10", "--small-attachments", "30", "--unread", "30",
                    "--folders", "3", "-o", path] + (["--faults"] if faults else []), check=True)
    return path


def make_store(bin_dir, work, source):
    """(name, description, store) of one input, or None when it cannot be made."""
    pellitrane = os.path.join(bin_dir, "pellitrane")
    if source.startswith("dxl:"):
        folder = source[4:]
        name = os.path.basename(os.path.normpath(folder))
        store = os.path.join(work, name + ".nsf")
        command = [pellitrane, "import-dxl", "-o", store, folder]
        description = dxl_description(folder)
    else:
        path = generated_description(bin_dir, work, source) if source.startswith("gen:") else source
        if path is None:
            return None
        name = os.path.splitext(os.path.basename(path))[0]
        store = os.path.join(work, name + ".nsf")
        command = [pellitrane, "mkdb", path, store]
        description = json.load(open(path, encoding="utf-8"))
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        fail(source, f"{command[1]}: {result.stderr}")
        return None
    return name, description, store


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
    for source in argv[4:]:
        made = make_store(bin_dir, work, source)
        if made is None:
            continue
        name, description, store = made
        for layout in ("standard", "classic"):
            # The Thunderbird tree holds the standard layout's mails in other files.
            for way in WAYS if layout == "standard" else WAYS[:2]:
                out = os.path.join(work, f"{name}-{layout}-{way}")
                convert(bin_dir, store, out, layout, way)
                check_mail(out, description, layout == "standard", way)
                if way == "mbox":
                    check_calendar(out, description, layout == "standard", ical_read)
                    check_contacts(out, description, layout == "standard")
    for line in failures[:200]:
        print(line)
    if len(failures) > 200:
        print(f"... and {len(failures) - 200} more")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
