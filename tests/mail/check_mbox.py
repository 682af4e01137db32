#!/usr/bin/python3
"""Reads an MBOX file written by the mail writer with Python's own mailbox
and email packages, and checks every message against the database
description it was made from and a list of expected values.

usage: check_mbox.py MBOX DESCRIPTION.json EXPECTED.json

Exits 0 when every check passes; otherwise prints one line per failed check
and exits 1.
"""

import base64
import datetime
import email
import email.header
import email.utils
import json
import mailbox
import re
import sys

failures = []


def fail(where, text):
    failures.append(f"{where}: {text}")


def check_equal(where, actual, expected):
    if actual != expected:
        fail(where, f"got {actual!r}, expected {expected!r}")


def unquote_mboxrd(data):
    """One ">" comes off every line that begins with ">...>From "."""
    return re.sub(rb"(?m)^>(>*From )", rb"\1", data)


def decoded(value):
    """A header value with its RFC 2047 encoded words decoded."""
    if value is None:
        return None
    return str(email.header.make_header(email.header.decode_header(value)))


def attachment_bytes(attachment):
    if "base64" in attachment:
        return base64.b64decode(attachment["base64"])
    if "text" in attachment:
        return attachment["text"].encode("utf-8")
    if "size" in attachment:
        seed = attachment.get("seed", 0)
        return bytes((i * 31 + seed) % 256 for i in range(attachment["size"]))
    raise ValueError(f"attachment kind not covered: {attachment}")


def rich_text_images(blocks):
    """The picture bytes of a rich-text description, in document order."""
    images = []
    for block in blocks:
        if not isinstance(block, dict):
            continue
        if "image" in block:
            images.append(base64.b64decode(block["image"]["base64"]))
        if "table" in block:
            for row in block["table"]:
                for cell in row:
                    images += rich_text_images(cell)
        if "section" in block:
            images += rich_text_images(block.get("body", []))
    return images


def check_defects(where, message):
    for part in message.walk():
        for defect in part.defects:
            fail(where, f"parser defect {type(defect).__name__} in a {part.get_content_type()} part")


def check_images(where, related, html, document):
    expected = rich_text_images(document["items"]["Body"]["richtext"])
    parts = related.get_payload()[1:]
    by_id = {}
    for part in parts:
        content_id = part.get("Content-ID", "")
        if not (content_id.startswith("<") and content_id.endswith(">")):
            fail(where, f"picture part without a Content-ID in angle brackets: {content_id!r}")
            continue
        by_id[content_id[1:-1]] = part
        check_equal(where + " picture disposition", part.get_content_disposition(), "inline")
    cids = re.findall(r'src="cid:([^"]+)"', html)
    check_equal(where + " pictures", len(cids), len(expected))
    for cid, data in zip(cids, expected):
        part = by_id.get(cid)
        if part is None:
            fail(where, f"cid:{cid} has no part")
            continue
        check_equal(where + f" picture {cid}", part.get_payload(decode=True), data)


def check_message(index, message, expected, document):
    where = f"message {index} ({expected['document']})"
    check_defects(where, message)

    for field, key in (("From", "from"), ("To", "to"), ("CC", "cc"), ("BCC", "bcc"), ("Subject", "subject")):
        check_equal(f"{where} {field}", decoded(message.get(field)), expected.get(key))

    if "date" in expected:
        date = message.get("Date")
        if date is None:
            fail(where, "no Date field")
        else:
            check_equal(f"{where} Date", email.utils.parsedate_to_datetime(date),
                        datetime.datetime.fromisoformat(expected["date"]))
    elif message.get("Date") is not None:
        fail(where, "a Date field where none was expected")

    if message.get_content_type() != "multipart/mixed":
        fail(where, f"top-level type {message.get_content_type()}")
        return
    parts = message.get_payload()
    first = parts[0]
    body_type = expected.get("body_type")
    html_part = first
    if body_type is None:
        check_equal(where + " empty first part", (first.keys(), first.get_payload()), ([], ""))
    elif expected.get("images"):
        check_equal(where + " first part", first.get_content_type(), "multipart/related")
        check_equal(where + " related type", first.get_param("type"), "text/html")
        html_part = first.get_payload()[0]
    if body_type is not None:
        check_equal(where + " body type", html_part.get_content_type(), body_type)
        check_equal(where + " body charset", html_part.get_content_charset(), "utf-8")
        text = html_part.get_payload(decode=True).decode("utf-8")
        if "body" in expected:
            check_equal(where + " body", text, expected["body"])
        for snippet in expected.get("body_contains", []):
            if snippet not in text:
                fail(where, f"body lacks {snippet!r}")
        if expected.get("images"):
            check_images(where, first, text, document)

    # The other parts: the NDL files, then the attachments, in order.
    rest = parts[1:]
    ndl = expected.get("ndl", [])
    names = expected.get("attachments", [])
    check_equal(where + " part count", len(rest), len(ndl) + len(names))
    for part, link in zip(rest, ndl):
        check_equal(where + " NDL name", decoded(part.get_filename()), link["name"])
        data = part.get_payload(decode=True) or b""
        if link["contains"].encode("cp1252") not in data:
            fail(where, f"{link['name']} lacks {link['contains']!r}: {data!r}")
    attachments = {a["name"]: a for a in document.get("attachments", [])}
    for part, name in zip(rest[len(ndl):], names):
        check_equal(where + " attachment name", decoded(part.get_filename()), name)
        data = part.get_payload(decode=True) or b""
        check_equal(where + f" bytes of {name}", data, attachment_bytes(attachments[name]))


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    with open(argv[2], encoding="utf-8") as f:
        description = json.load(f)
    with open(argv[3], encoding="utf-8") as f:
        expected = json.load(f)["messages"]
    documents = {d["key"]: d for d in description["documents"]}

    box = mailbox.mbox(argv[1], create=False)
    keys = list(box.keys())
    check_equal("message count", len(keys), len(expected))
    for index, (key, wanted) in enumerate(zip(keys, expected)):
        data = box.get_bytes(key)
        message = email.message_from_bytes(unquote_mboxrd(data))
        check_message(index, message, wanted, documents[wanted["document"]])
    box.close()

    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
