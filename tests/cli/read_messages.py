#!/usr/bin/python3
"""Reads the messages of MBOX or .eml files with Python's own mailbox and
email packages and prints them as one JSON list, in file order: per message
its decoded Subject, From and To (null when the field is missing), the text
of its body and its attachments (file name to decoded text).

usage: read_messages.py FILE...    (a file ending in .mbx is an MBOX file)
"""

import email
import email.policy
import json
import mailbox
import re
import sys


def described(message):
    body = message.get_body(("html", "plain"))
    attachments = {}
    for part in message.iter_attachments():
        attachments[part.get_filename()] = part.get_payload(decode=True).decode("utf-8", "replace")
    return {
        "subject": None if message["Subject"] is None else str(message["Subject"]),
        "from": None if message["From"] is None else str(message["From"]),
        "to": None if message["To"] is None else str(message["To"]),
        "body": None if body is None else body.get_content(),
        "attachments": attachments,
    }


def main(paths):
    messages = []
    for path in paths:
        if path.endswith(".mbx"):
            box = mailbox.mbox(path, create=False)
            for key in box.keys():
                raw = re.sub(rb"(?m)^>(>*From )", rb"\1", box.get_bytes(key))
                messages.append(described(email.message_from_bytes(raw, policy=email.policy.default)))
            box.close()
        else:
            with open(path, "rb") as f:
                messages.append(described(email.message_from_binary_file(f, policy=email.policy.default)))
    json.dump(messages, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
