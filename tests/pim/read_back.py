#!/usr/bin/python3
"""Reads iCalendar and vCard files with independent readers and prints, as
JSON, what they extract and which lines or components they refuse.

    read_back.py ics FILE    python3-icalendar
    read_back.py vcf FILE    python3-vobject
    read_back.py ics-standard FILE, read_back.py vcf-standard FILE
                             the same readers, strict (a line they cannot
                             read fails), on a file of the standard layout
    read_back.py ics-all FILE, read_back.py vcf-all FILE
                             the same, strict, on a file of several entries:
                             the UID and name of each, in file order

Exit status 3 when the reader module is not installed.
"""
import base64
import json
import logging
import re
import sys


def text(value):
    if value is None:
        return None
    if isinstance(value, bytes):
        return value.decode("utf-8", "replace")
    return str(value)


def read_ics(path):
    try:
        import icalendar
        from icalendar.parser import Contentline
    except ImportError:
        sys.exit(3)
    raw = open(path, "rb").read()
    refused_lines = []
    kept = []
    for line in raw.decode("utf-8", "replace").split("\r\n"):
        if not line:
            continue
        try:
            Contentline(line).parts()
            kept.append(line)
        except Exception as error:  # the reader's own verdict on the line
            refused_lines.append({"line": line, "error": repr(error)})
    refused_components = []
    try:
        calendar = icalendar.Calendar.from_ical("\r\n".join(kept) + "\r\n")
    except Exception as error:
        # Find the component the reader cannot take, leave it out, retry.
        start = kept.index("BEGIN:VTIMEZONE")
        end = kept.index("END:VTIMEZONE")
        refused_components.append({"component": "VTIMEZONE", "lines": kept[start:end + 1],
                                   "error": repr(error)})
        kept = kept[:start] + kept[end + 1:]
        calendar = icalendar.Calendar.from_ical("\r\n".join(kept) + "\r\n")

    event = calendar.walk("VEVENT")[0]

    def when(name):
        return event.decoded(name).isoformat() if name in event else None

    def listed(name):
        value = event.get(name)
        if value is None:
            return []
        return value if isinstance(value, list) else [value]

    attachments = []
    for attach in listed("ATTACH"):
        data = str(attach)
        if attach.params.get("ENCODING", "").upper() == "BASE64":
            data = base64.b64decode(data, validate=True).decode("latin-1")
        attachments.append({"filename": attach.params.get("X-FILENAME"), "data": data})
    alarms = []
    for alarm in event.walk("VALARM"):
        trigger = alarm.get("TRIGGER")
        alarms.append({"trigger_seconds": int(trigger.dt.total_seconds()) if trigger is not None
                       else None,
                       "action": text(alarm.get("ACTION")),
                       "description": text(alarm.get("DESCRIPTION"))})
    categories = []
    if "CATEGORIES" in event:
        categories = [text(c) for c in event["CATEGORIES"].cats]
    return {
        "refused_lines": refused_lines,
        "refused_components": refused_components,
        "summary": text(event.get("SUMMARY")),
        "start": when("DTSTART"),
        "end": when("DTEND"),
        "created": when("CREATED"),
        "organizer": text(event.get("ORGANIZER")),
        "attendees": [text(a) for a in listed("ATTENDEE")],
        "description": text(event.get("DESCRIPTION")),
        "location": text(event.get("LOCATION")),
        "categories": categories,
        "importance": text(event.get("X-MICROSOFT-CDO-IMPORTANCE")),
        "alarms": alarms,
        "attachments": attachments,
    }


class Skipped(logging.Handler):
    """Collects the lines vobject skips as unreadable."""

    def __init__(self):
        super().__init__()
        self.messages = []

    def emit(self, record):
        self.messages.append(record.getMessage())


def read_vcf(path):
    try:
        import vobject
    except ImportError:
        sys.exit(3)
    skipped = Skipped()
    for name in ("vobject", "vobject.base"):
        log = logging.getLogger(name)
        log.handlers = [skipped]
        log.propagate = False
    raw = open(path, "rb").read().decode("utf-8", "replace")
    card = vobject.readOne(raw, allowQP=True, ignoreUnreadable=True)

    def values(name):
        return [c for c in card.getChildren() if c.name == name]

    def one(name):
        found = values(name)
        return text(found[0].value) if found else None

    names = values("N")
    n = None
    if names:
        v = names[0].value
        n = {"family": v.family, "given": v.given, "additional": v.additional,
             "prefix": v.prefix, "suffix": v.suffix}
    addresses = []
    for adr in values("ADR"):
        v = adr.value
        addresses.append({"type": adr.params.get("TYPE", []), "box": v.box,
                          "extended": v.extended, "street": v.street, "city": v.city,
                          "region": v.region, "code": v.code, "country": v.country})
    photos = []
    for photo in values("PHOTO"):
        data = photo.value
        photos.append(data.decode("latin-1") if isinstance(data, bytes) else data)
    return {
        "skipped": skipped.messages,
        "n": n,
        "fn": one("FN"),
        "org": values("ORG")[0].value if values("ORG") else None,
        "nickname": one("NICKNAME"),
        "emails": [text(e.value) for e in values("EMAIL")],
        "tels": [{"type": t.params.get("TYPE", []), "singletons": t.singletonparams,
                  "value": text(t.value)} for t in values("TEL")],
        "addresses": addresses,
        "title": one("TITLE"),
        "url": one("URL"),
        "bday": one("BDAY"),
        "note": one("NOTE"),
        "photos": photos,
    }


def read_standard_ics(path):
    try:
        import icalendar
    except ImportError:
        sys.exit(3)
    calendar = icalendar.Calendar.from_ical(open(path, "rb").read())
    event = calendar.walk("VEVENT")[0]

    def listed(name):
        value = event.get(name)
        if value is None:
            return []
        return value if isinstance(value, list) else [value]

    def person(value):
        return {"cn": value.params.get("CN"), "address": str(value), "role": value.params.get("ROLE")}

    rdates = []
    for rdate in listed("RDATE"):
        rdates += [d.dt.isoformat() for d in rdate.dts]
    return {
        "start": event.decoded("DTSTART").isoformat(),
        "rdates": rdates,
        "organizer": person(event["ORGANIZER"]) if "ORGANIZER" in event else None,
        "attendees": [person(a) for a in listed("ATTENDEE")],
        "attachments": [{"filename": a.params.get("FILENAME"), "x-filename": a.params.get("X-FILENAME"),
                         "type": a.params.get("FMTTYPE")} for a in listed("ATTACH")],
    }


def read_standard_vcf(path):
    try:
        import vobject
    except ImportError:
        sys.exit(3)
    card = vobject.readOne(open(path, "rb").read().decode("utf-8"))

    def values(name):
        return [text(c.value) for c in card.getChildren() if c.name == name]

    def one(name):
        found = values(name)
        return found[0] if found else None

    categories = []
    for c in card.getChildren():
        if c.name == "CATEGORIES":
            categories += c.value if isinstance(c.value, list) else [c.value]
    photos = []
    for photo in (c for c in card.getChildren() if c.name == "PHOTO"):
        data = photo.value
        photos.append({"params": {k: v for k, v in photo.params.items()},
                       "value": data.decode("latin-1") if isinstance(data, bytes) else data})
    # vobject takes a vCard 4.0 PHOTO for text and cuts its data: URI at
    # the comma; the URI is read from the unfolded line instead.
    unfolded = re.sub(r"\r\n[ \t]", "", open(path, "rb").read().decode("utf-8"))
    photo_uris = []
    for line in unfolded.split("\r\n"):
        match = re.match(r"^PHOTO:data:([^;,]+);base64,(.*)$", line)
        if match:
            photo_uris.append({"type": match.group(1), "bytes": base64.b64decode(match.group(2)).hex()})
    return {
        "photo_uris": photo_uris,
        "version": one("VERSION"),
        "uid": one("UID"),
        "fn": one("FN"),
        "kind": one("KIND") or one("X-ADDRESSBOOKSERVER-KIND"),
        "members": values("MEMBER") + values("X-ADDRESSBOOKSERVER-MEMBER"),
        "categories": categories,
        "emails": values("EMAIL"),
        "bday": one("BDAY"),
        "note": one("NOTE"),
        "photos": photos,
    }


def read_all_ics(path):
    try:
        import icalendar
    except ImportError:
        sys.exit(3)
    raw = open(path, "rb").read()
    calendar = icalendar.Calendar.from_ical(raw)
    events = calendar.walk("VEVENT")
    return {"calendars": raw.count(b"BEGIN:VCALENDAR"),
            "uids": [text(event.get("UID")) for event in events],
            "names": [text(event.get("SUMMARY")) for event in events]}


def read_all_vcf(path):
    try:
        import vobject
    except ImportError:
        sys.exit(3)
    cards = list(vobject.readComponents(open(path, encoding="utf-8").read()))
    return {"uids": [card.uid.value for card in cards],
            "names": [card.fn.value for card in cards]}


READERS = {"ics-all": read_all_ics, "vcf-all": read_all_vcf, "ics": read_ics, "vcf": read_vcf, "ics-standard": read_standard_ics, "vcf-standard": read_standard_vcf}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in READERS:
        sys.stderr.write(__doc__)
        return 2
    result = READERS[sys.argv[1]](sys.argv[2])
    json.dump(result, sys.stdout, ensure_ascii=False, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
