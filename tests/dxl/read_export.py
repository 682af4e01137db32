#!/usr/bin/python3
"""Reads a conversion's output tree with independent readers and prints one
line per message, calendar entry and contact, sorted:

    FOLDER | mail | subject | from | attachment names and sizes
                [| inline TYPE=SIZE,...] [| Message-ID In-Reply-To]
    FOLDER | ics  | summary | start | location
    FOLDER | vcf  | full name | e-mail
    FOLDER | group | the file's lines, joined by " / "

The inline column lists the inline pictures of a mail that has any; the
last columns come with --ids (the message IDs) and --text (the first line
of the mail's text: its first text part that is not an attached file, HTML
tags taken out).

usage: read_export.py DIR [--ids] [--text]
"""
import email.header
import email.policy
import mailbox
import os
import re
import sys

# The calendar and contact readers of the pim tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pim"))
from read_back import read_ics, read_vcf  # noqa: E402


def decoded(value):
    return str(email.header.make_header(email.header.decode_header(value or "")))


def first_text_line(message):
    for part in message.walk():
        if part.get_content_maintype() != "text" or part.get_filename():
            continue
        text = part.get_payload(decode=True).decode(part.get_content_charset() or "utf-8", "replace")
        if part.get_content_subtype() == "html":
            text = re.sub(r"<[^>]*>", "\n", text.split("<body>", 1)[-1])
        for line in text.splitlines():
            if line.strip():
                return line.strip()
    return ""


def main(root, ids, with_text):
    lines = []
    for folder, _, files in os.walk(root):
        where = os.path.relpath(folder, root)
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(".mbx"):
                for message in mailbox.mbox(path, factory=None):
                    parts = []
                    inline = []
                    for part in message.walk():
                        filename = part.get_filename()
                        size = len(part.get_payload(decode=True) or b"")
                        if filename and part.get_content_disposition() != "inline":
                            parts.append(f"{decoded(filename)}={size}")
                        elif part.get_content_maintype() == "image":
                            inline.append(f"{part.get_content_type()}={size}")
                    line = (f"{where} | mail | {decoded(message['Subject'])} | "
                            f"{decoded(message['From'])} | {','.join(parts)}")
                    if inline:
                        line += f" | inline {','.join(inline)}"
                    if ids:
                        line += f" | {message['Message-ID']} {message['In-Reply-To']}"
                    if with_text:
                        line += f" | text: {first_text_line(message)}"
                    lines.append(line)
            elif name.endswith(".ics"):
                event = read_ics(path)
                lines.append(f"{where} | ics | {event['summary']} | {event['start']} | "
                             f"{event['location']}")
            elif name.endswith(".vcf"):
                card = read_vcf(path)
                lines.append(f"{where} | vcf | {card['fn']} | {','.join(card['emails'])}")
            elif name.endswith(".txt") and where != ".":
                text = open(path, "rb").read().decode("utf-16")
                lines.append(f"{where} | group | {' / '.join(text.split(chr(13) + chr(10))).strip(' /')}")
    print("\n".join(sorted(lines)))


if __name__ == "__main__":
    main(sys.argv[1], "--ids" in sys.argv[2:], "--text" in sys.argv[2:])
