#!/usr/bin/python3
"""A peer written with Python's standard library, for comparing speed: it
writes the mails of a generated description (pellitrane-gen) as MBOX files
with `email` and `mailbox`, the same messages pellitrane writes from the
store built from that description: every view's entries in a file of their
own, each mail multipart/mixed with its HTML body and its attachments in
base64.

    python_peer.py DESCRIPTION OUTPUT_FOLDER

Attachment bytes are made before the clock starts (the description gives
their size and seed, not their bytes), so the times printed cover building
and writing the messages only. Prints "messages N seconds S cpu C" (wall
clock and processor time).
"""

import email.policy
import email.utils
import html
import json
import mailbox
import os
import random
import sys
import time
from datetime import datetime
from email.message import EmailMessage


def text_of(piece):
    """The text of a rich-text paragraph of a description."""
    if isinstance(piece, str):
        return piece
    if isinstance(piece, dict):
        if "text" in piece:
            return str(piece["text"])
        if "par" in piece:
            return "".join(text_of(p) for p in piece["par"])
    if isinstance(piece, list):
        return "".join(text_of(p) for p in piece)
    return ""


def body_html(items):
    body = items.get("Body", "")
    paragraphs = body["richtext"] if isinstance(body, dict) and "richtext" in body else [text_of(body)]
    divs = "\r\n".join(f"<div>{html.escape(text_of(p))}</div>" for p in paragraphs)
    return ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=UTF-8"></head>\r\n'
            f"<body>\r\n{divs}\r\n</body></html>\r\n")


def names(value):
    return value if isinstance(value, list) else [value] if value else []


def posted_date(items):
    value = items.get("PostedDate")
    if isinstance(value, dict) and "datetime" in value:
        return email.utils.format_datetime(datetime.fromisoformat(value["datetime"]))
    return email.utils.formatdate()


def attachment_bytes(description):
    """The bytes of every attachment, by document key."""
    files = {}
    for document in description["documents"]:
        for attachment in document.get("attachments", []):
            if "size" in attachment:
                data = random.Random(attachment.get("seed", 0)).randbytes(attachment["size"])
            elif "text" in attachment:
                data = attachment["text"].encode()
            else:
                data = b""
            files.setdefault(document["key"], []).append((attachment.get("name", "attachment"), data))
    return files


def message(document, files):
    items = document.get("items", {})
    msg = EmailMessage(policy=email.policy.SMTP)
    msg["Date"] = posted_date(items)
    msg["From"] = items.get("INetFrom") or items.get("From", "")
    msg["To"] = ", ".join(a for a in names(items.get("INetSendTo")) if "@" in a) or "undisclosed-recipients:;"
    msg["Subject"] = str(items.get("Subject", ""))
    msg["Message-ID"] = email.utils.make_msgid(domain="notes.invalid")
    msg.make_mixed()
    body = EmailMessage(policy=email.policy.SMTP)
    body.set_content(body_html(items), subtype="html", charset="utf-8", cte="8bit")
    msg.attach(body)
    for name, data in files.get(document["key"], []):
        msg.add_attachment(data, maintype="application", subtype="octet-stream", filename=name)
    return msg


def main():
    description_path, output = sys.argv[1], sys.argv[2]
    with open(description_path, encoding="utf-8") as f:
        description = json.load(f)
    documents = {d["key"]: d for d in description["documents"] if "key" in d}
    files = attachment_bytes(description)
    os.makedirs(output, exist_ok=True)

    start = time.monotonic()
    cpu_start = time.process_time()
    written = 0
    for number, view in enumerate(description.get("views", [])):
        entries = [e if isinstance(e, str) else e.get("document") for e in view.get("entries", [])]
        mails = [documents[k] for k in entries if k in documents and documents[k].get("form") in ("Memo", "Reply")]
        if not mails:
            continue
        box = mailbox.mbox(os.path.join(output, f"view-{number}.mbox"), create=True)
        box.lock()
        for document in mails:
            box.add(message(document, files))
            written += 1
        box.flush()
        box.unlock()
        box.close()
    print(f"messages {written} seconds {time.monotonic() - start:.3f} "
          f"cpu {time.process_time() - cpu_start:.3f}")


if __name__ == "__main__":
    main()
