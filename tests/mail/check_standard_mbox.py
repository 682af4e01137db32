#!/usr/bin/python3
"""Reads a standard-layout MBOX file with Python's mailbox (mboxrd) and email
(policy.default) packages and checks each message, found by its Subject,
against a table of expected values:

  From, To, Cc        [display name, address] per entry, as the reader parses them
  Message-ID          the ID, when given
  replies_to          the subjects of the thread above it, first ancestor first:
                      In-Reply-To is the Message-ID of the last, References
                      the Message-IDs of all; [] for neither field
  transfer_encoding   of the text part, when given
  body                the text part as the reader decodes it (line ends as LF)
  raw_lines           lines the file holds as they are

usage: check_standard_mbox.py MBOX EXPECTED.json

Exits 0 when every check passes; otherwise prints each failed check and
exits 1.
"""

import email
import email.policy
import json
import mailbox
import re
import sys

failures = []


def check_equal(where, actual, expected):
    if actual != expected:
        failures.append(f"{where}: got {actual!r}, expected {expected!r}")


def entries(header):
    if header is None:
        return []
    found = []
    for group in header.groups:
        if group.display_name is not None and not group.addresses:
            found.append([group.display_name, ""])
        found += [[a.display_name, a.addr_spec] for a in group.addresses]
    return found


def main(mbox_path, expected_path):
    expected = json.load(open(expected_path, encoding="utf-8"))
    raw_file = open(mbox_path, "rb").read().decode("utf-8")
    box = mailbox.mbox(mbox_path, create=False)
    messages = {}
    for key in box.keys():
        raw = re.sub(rb"(?m)^>(>*From )", rb"\1", box.get_bytes(key))
        message = email.message_from_bytes(raw, policy=email.policy.default)
        messages[str(message["Subject"])] = message
    check_equal("subjects", sorted(messages), sorted(expected))
    ids = {subject: str(m["Message-ID"]) for subject, m in messages.items()}
    for subject, wanted in expected.items():
        message = messages.get(subject)
        if message is None:
            continue
        for part in message.walk():
            for defect in part.defects:
                failures.append(f"{subject}: defect {type(defect).__name__}")
        for field in ("From", "To", "Cc"):
            if field in wanted:
                check_equal(f"{subject} {field}", entries(message[field]), wanted[field])
        if "Message-ID" in wanted:
            check_equal(f"{subject} Message-ID", ids[subject], wanted["Message-ID"])
        thread = [ids.get(s) for s in wanted["replies_to"]]
        check_equal(f"{subject} In-Reply-To", message["In-Reply-To"] and str(message["In-Reply-To"]),
                    thread[-1] if thread else None)
        references = message["References"] and str(message["References"]).split()
        check_equal(f"{subject} References", references, thread or None)
        body = message.get_body(("plain", "html"))
        if "transfer_encoding" in wanted:
            check_equal(f"{subject} transfer encoding", body["Content-Transfer-Encoding"],
                        wanted["transfer_encoding"])
        check_equal(f"{subject} body", body.get_content().replace("\r\n", "\n").rstrip("\n"), wanted["body"])
        for line in wanted.get("raw_lines", []):
            if line not in raw_file.split("\n"):
                failures.append(f"{subject}: no line {line!r} in the file")
    box.close()
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
