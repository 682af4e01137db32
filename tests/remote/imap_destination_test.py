#!/usr/bin/python3
"""`pellitrane convert --to imaps://...` against a Dovecot this test starts
on local ports with its own configuration, a certificate made here and one
user, everything read back with Python's imaplib: every mail of every
folder that the MBOX output of the same store holds, in its mailbox (the
system folders in the server's own), with its subject, Message-ID, \\Seen
from the read mark and the Date as INTERNALDATE; a run again sends nothing
twice and restores what went missing; STARTTLS on the plain port; a wrong
password and an unknown CA refused with a clear message; the password in
no log. Exit 77 (skipped) when Dovecot is not installed.

usage: imap_destination_test.py BIN_DIR SOURCE_DIR WORK_DIR
"""

import base64
import email.header
import email.utils
import glob
import imaplib
import mailbox
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from mbox_folders import mbox_folders  # noqa: E402
from dovecot_server import DOVECOT, Dovecot  # noqa: E402
from test_servers import Runner, check, finish, make_certificates  # noqa: E402

BIN, SOURCE, WORK = sys.argv[1:4]
PELLITRANE = os.path.join(BIN, "pellitrane")
PASSWORD = "Secr3t-pass"
USER = "ann"


def decoded(value):
    return str(email.header.make_header(email.header.decode_header(value or "")))


def described(message):
    """A mail of the MBOX reference as the server's mails are compared."""
    when = email.utils.parsedate_to_datetime(message["Date"]).timestamp()
    return (str(message["Message-ID"]), decoded(message["Subject"])), ("R" in (message["Status"] or ""), when)


SERVER_FOLDERS = {"Inbox": "INBOX", "Sent Items": "Sent", "Drafts": "Drafts", "Trash": "Trash",
                  "Junk E-mail": "Junk"}


def expected_mailboxes(folders, prefix):
    return {SERVER_FOLDERS.get(folder, prefix + "/" + folder): mails for folder, mails in folders.items()}


def client():
    context = ssl.create_default_context(cafile=os.path.join(SCRATCH, "ca.pem"))
    imap = imaplib.IMAP4_SSL("localhost", SERVER.tls_port, ssl_context=context)
    imap.login(USER, PASSWORD)
    return imap


def utf7_decoded(name):
    """A mailbox name in IMAP's modified UTF-7 as text."""
    def run(match):
        encoded = match.group(1)
        if not encoded:
            return "&"
        encoded = encoded.replace(",", "/")
        return base64.b64decode(encoded + "=" * (-len(encoded) % 4)).decode("utf-16-be")
    return re.sub(r"&([A-Za-z0-9+,]*)-", run, name)


def quoted(name):
    return '"' + name.replace("\\", "\\\\").replace('"', '\\"') + '"'


def server_mailboxes(imap):
    """Mailbox -> {(Message-ID, Subject): (seen, internaldate)}; a list of every mail too."""
    boxes = {}
    every = []
    _, listed = imap.list()
    for line in listed:
        sent_name = re.match(rb'\(.*?\) "." (.*)$', line).group(1).decode()
        sent_name = sent_name[1:-1] if sent_name.startswith('"') else sent_name
        name = utf7_decoded(sent_name)
        typ, _ = imap.select(quoted(sent_name), readonly=True)
        if typ != "OK":
            continue
        _, found = imap.search(None, "ALL")
        mails = {}
        for number in found[0].split():
            _, data = imap.fetch(number, "(FLAGS INTERNALDATE BODY.PEEK[HEADER.FIELDS (MESSAGE-ID SUBJECT)])")
            meta, header = data[0]
            message = email.message_from_bytes(header)
            key = (str(message["Message-ID"]), decoded(message["Subject"]))
            seen = b"\\Seen" in meta
            when = time.mktime(imaplib.Internaldate2tuple(meta))
            every.append((name, key))
            mails[key] = (seen, when)
        if mails:
            boxes[name] = mails
    return boxes, every


def compare(expected, got, when):
    check(set(got) == set(expected), when + ": mailboxes differ: %s against %s" % (sorted(got), sorted(expected)))
    for name, mails in expected.items():
        there = got.get(name, {})
        missing = {key: value for key, value in mails.items() if there.get(key) != value}
        extra = {key: value for key, value in there.items() if mails.get(key) != value}
        check(not missing and not extra, when + ": %s lacks %r, has instead %r" % (name, missing, extra))


if not os.path.exists(DOVECOT):
    print("Dovecot is not installed")
    sys.exit(77)
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
SCRATCH = tempfile.mkdtemp(prefix="pellitrane-dovecot-")
os.chmod(SCRATCH, 0o755)
STORE = os.path.join(WORK, "mail.nsf")
RUNNER = Runner(PELLITRANE, WORK, STORE, PASSWORD)
run, convert = RUNNER.run, RUNNER.convert
SERVER = None
try:
    make_certificates(SCRATCH)
    SERVER = Dovecot(SCRATCH, USER, PASSWORD)
    CA = os.path.join(SCRATCH, "ca.pem")
    made = run("mkdb", os.path.join(SOURCE, "examples", "mail.json"), STORE)
    check(made.returncode == 0, "mkdb failed: " + made.stderr)
    reference, _ = convert("mbox")
    check(reference.returncode == 0, "the MBOX run failed: " + reference.stderr)
    folders = mbox_folders(os.path.join(WORK, "mbox", "mail.nsf"), described)
    check(any(not read for mails in folders.values() for read, _ in mails.values()),
          "the example has no unread mail to check")
    url = "imaps://%s@localhost:%d/Notes" % (USER, SERVER.tls_port)

    # Refused before anything is converted: a wrong password, an unknown CA.
    wrong, wrong_log = convert("wrong-password", "--to", url, "--ca-file", CA, env_password="not-it")
    check(wrong.returncode == 2, "a wrong password ended with %d" % wrong.returncode)
    check("cannot be used" in wrong.stderr and "login" in wrong.stderr.lower(),
          "no clear message for a wrong password: " + wrong.stderr)
    unknown, _ = convert("unknown-ca", "--to", url, "--ca-file", os.path.join(SCRATCH, "other-ca.pem"))
    check(unknown.returncode == 2, "an unknown CA ended with %d" % unknown.returncode)
    check("not trusted" in unknown.stderr, "no clear message for an unknown CA: " + unknown.stderr)
    for options, text in ((["--to", "imaps://ann:%s@localhost/" % PASSWORD], "must not hold a password"),
                          (["--ca-file", CA], "need --to"),
                          (["--to", url, "--maildir"], "cannot be given with"),
                          (["--to", "pop3://ann@localhost/"], "is not of the form")):
        refused, _ = convert("refused", *options)
        check(refused.returncode == 2 and text in refused.stderr,
              "%s: not refused with %r: %s" % (options, text, refused.stderr))
        check(PASSWORD not in refused.stderr, "a refusal repeats the password")
    system_store, _ = convert("system-store", "--to", url)
    check(system_store.returncode == 2 and "not trusted" in system_store.stderr,
          "a certificate the system's store does not hold was taken: " + system_store.stderr)

    # The whole example, the password from a file.
    password_file = os.path.join(WORK, "password")
    with open(password_file, "w") as f:
        f.write(PASSWORD + "\n")
    first, first_log = convert("first", "--to", url, "--ca-file", CA, "--password-file", password_file,
                               env_password=None)
    check(first.returncode == 0, "the IMAP run failed: " + first.stderr + first_log[-2000:])
    check("Mails go to the IMAP mailbox:\timaps://ann@localhost:%d/Notes Notes/Projects/2024" % SERVER.tls_port
          in first_log, "the run log does not say where the mails went")
    expected = expected_mailboxes(folders, "Notes")
    imap = client()
    got, every = server_mailboxes(imap)
    compare(expected, got, "first run")
    check(len(every) == len(set(every)), "a mail is on the server twice after the first run")

    # A run again sends nothing twice and puts back what is missing.
    imap.select("INBOX")
    imap.store("1:2", "+FLAGS", "\\Deleted")
    imap.expunge()
    imap.logout()
    again, again_log = convert("again", "--to", url, "--ca-file", CA)
    check(again.returncode == 0, "the second IMAP run failed: " + again.stderr)
    check("not sent again" in again_log, "the second run does not say which mails it left")
    imap = client()
    got, every = server_mailboxes(imap)
    imap.logout()
    compare(expected, got, "second run")
    check(len(every) == len(set(every)), "a mail is on the server twice after the second run")

    # The plain port with STARTTLS, another prefix.
    plain, _ = convert("plain", "--to", "imap://%s@localhost:%d/Plain/Notes" % (USER, SERVER.plain_port),
                       "--ca-file", CA)
    check(plain.returncode == 0, "the STARTTLS run failed: " + plain.stderr)
    imap = client()
    got, _ = server_mailboxes(imap)
    imap.logout()
    check(got.get("Plain/Notes/Projects/2024") == expected.get("Notes/Projects/2024"),
          "the STARTTLS run's Projects/2024 differs")

    # A generated store of 2,000 mails, its first run killed part way:
    # the run again completes it, and no mail is there twice.
    generator = os.path.join(BIN, "pellitrane-gen")
    if os.path.exists(generator):
        generated = os.path.join(WORK, "generated.nsf")
        with open(os.path.join(WORK, "generated.json"), "w") as description:
            subprocess.run([generator, "-n", "2000", "-s", "7", "--mail-only"], stdout=description, check=True)
        made = run("mkdb", os.path.join(WORK, "generated.json"), generated)
        check(made.returncode == 0, "mkdb of the generated store failed: " + made.stderr)
        generated_mbox, _ = convert("generated-mbox", store=generated)
        generated_folders = mbox_folders(os.path.join(WORK, "generated-mbox", "generated.nsf"), described)
        generated_url = "imaps://%s@localhost:%d/Generated" % (USER, SERVER.tls_port)
        os.makedirs(os.path.join(WORK, "killed"))
        env = dict(os.environ, PELLITRANE_PASSWORD=PASSWORD)
        killed = subprocess.Popen([PELLITRANE, "convert", "-q", "--to", generated_url, "--ca-file", CA,
                                   "-o", os.path.join(WORK, "killed"), "--log-dir", os.path.join(WORK, "killed"),
                                   generated], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        imap = client()
        # Killed once the server holds some of its mails (or when it ended first).
        while killed.poll() is None:
            typ, status = imap.status("INBOX", "(MESSAGES)")
            if typ == "OK" and int(re.search(rb"MESSAGES (\d+)", status[0]).group(1)) >= 100:
                killed.kill()
                break
            time.sleep(0.02)
        killed.wait()
        imap.logout()
        resumed, resumed_log = convert("resumed", "--to", generated_url, "--ca-file", CA, store=generated)
        check(resumed.returncode == generated_mbox.returncode,
              "the resumed run ended with %d, the MBOX run with %d: %s"
              % (resumed.returncode, generated_mbox.returncode, resumed.stderr))
        check("not sent again" in resumed_log, "the resumed run sent every mail again")
        imap = client()
        got, every = server_mailboxes(imap)
        imap.logout()
        got = {name: mails for name, mails in got.items() if name.startswith("Generated/") or name in
               ("INBOX", "Sent", "Drafts", "Trash", "Junk")}
        for name in ("INBOX", "Sent", "Drafts", "Trash", "Junk"):
            for key in expected.get(name, {}):
                got.get(name, {}).pop(key, None)
        got = {name: mails for name, mails in got.items() if mails}
        compare(expected_mailboxes(generated_folders, "Generated"), got, "generated store")
        check(len(every) == len(set(every)), "a mail of the generated store is on the server twice")

        # The server stops part way: each mail it did not confirm is an
        # error, none is counted as written that is not on the server, and
        # a run once it is back completes the mailboxes.
        dropped_url = "imaps://%s@localhost:%d/Dropped" % (USER, SERVER.tls_port)
        os.makedirs(os.path.join(WORK, "dropped"))
        dropping = subprocess.Popen([PELLITRANE, "convert", "-q", "--to", dropped_url, "--ca-file", CA,
                                     "-o", os.path.join(WORK, "dropped"), "--log-dir",
                                     os.path.join(WORK, "dropped"), generated],
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        imap = client()
        while dropping.poll() is None:
            _, listed = imap.list('""', "Dropped/*")
            arrived = 0
            for line in listed:
                if line:
                    name = re.match(rb'\(.*?\) "." (.*)$', line).group(1).decode()
                    typ, status = imap.status(name if name.startswith('"') else quoted(name), "(MESSAGES)")
                    if typ == "OK":
                        arrived += int(re.search(rb"MESSAGES (\d+)", status[0]).group(1))
            if arrived >= 200:
                SERVER.stop()
                break
            time.sleep(0.05)
        try:
            imap.logout()
        except (imaplib.IMAP4.abort, OSError):
            pass
        out, err = dropping.communicate()
        SERVER.start()
        totals = re.search(r"Documents written: (\d+), filtered out by date: \d+, failed: (\d+)", out)
        check(dropping.returncode == 1 and totals and int(totals.group(2)) > 0,
              "a run whose server stopped did not end with errors: %d %s %s" % (dropping.returncode, out, err))
        if totals:
            written = int(totals.group(1))
            entries = sum(len(mailbox.mbox(path)) for path in glob.glob(
                os.path.join(WORK, "generated-mbox", "generated.nsf", "**", "MboxFile.mbx"), recursive=True))
            listed_twice = entries - sum(len(mails) for mails in generated_folders.values())
            check(written + int(totals.group(2)) == entries, "the stopped run lost count of mails")
            imap = client()
            got, _ = server_mailboxes(imap)
            imap.logout()
            present = sum(len(mails) for name, mails in got.items() if name.startswith("Dropped/"))
            present += sum(len(mails) for name, mails in expected_mailboxes(generated_folders, "Dropped").items()
                           if not name.startswith("Dropped/"))
            check(written <= present + listed_twice,
                  "the stopped run counted %d mails written, the server holds %d" % (written, present))
        completed, _ = convert("completed", "--to", dropped_url, "--ca-file", CA, store=generated)
        check(completed.returncode == generated_mbox.returncode, "the run after the stop failed: " + completed.stderr)
        imap = client()
        got, every = server_mailboxes(imap)
        imap.logout()
        got = {name: mails for name, mails in got.items() if name.startswith("Dropped/")}
        compare({name: mails for name, mails in expected_mailboxes(generated_folders, "Dropped").items()
                 if name.startswith("Dropped/")}, got, "after the stopped run")
        check(len(every) == len(set(every)), "a mail is on the server twice after the stopped run")

    for name in glob.glob(os.path.join(WORK, "*-log", "*")):
        with open(name, "rb") as f:
            content = f.read()
        check(PASSWORD.encode() not in content and PASSWORD.encode("utf-16-le") not in content,
              "the password is in " + name)
    for result in (wrong, unknown, first, again, plain):
        check(PASSWORD not in result.stdout + result.stderr, "the password is in the program's output")
finally:
    if SERVER:
        SERVER.stop()
    shutil.rmtree(SCRATCH, ignore_errors=True)

finish()
