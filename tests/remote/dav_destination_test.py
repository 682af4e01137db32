#!/usr/bin/python3
"""`pellitrane convert --to-dav https://...` against a Radicale this test
starts on a local port with its own configuration, a certificate made here
and one user, everything read back over HTTP: every calendar entry, contact
and group card that the files of the same store hold, in the calendar and
the address book named after the database, each once under its UID; a run
again and a killed run resumed send nothing twice; a wrong password, an
unknown CA and plain http to another host refused with a clear message; the
password in no log; a server that stops part way leaves errors, not entries
counted as sent, and a run once it is back completes the collections. Exit 77 (skipped) when Radicale cannot be started.

usage: dav_destination_test.py BIN_DIR SOURCE_DIR WORK_DIR
"""

import base64
import glob
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ElementTree

import icalendar
import vobject

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_servers import Runner, check, finish, free_port, make_certificates, wait_for_port  # noqa: E402

BIN, SOURCE, WORK = sys.argv[1:4]
PELLITRANE = os.path.join(BIN, "pellitrane")
PYTHON = "/usr/bin/python3"
PASSWORD = "Secr3t-dav"
USER = "ann"


class Radicale:
    """A Radicale of its own: configuration, users and collections under a scratch folder."""

    def __init__(self, folder):
        self.port = free_port()
        with open(os.path.join(folder, "users"), "w") as users:
            users.write("%s:%s\n" % (USER, PASSWORD))
        self.config = os.path.join(folder, "config")
        with open(self.config, "w") as f:
            f.write(f"""[server]
hosts = 127.0.0.1:{self.port}
ssl = True
certificate = {folder}/server.crt
key = {folder}/server.key
[auth]
type = htpasswd
htpasswd_filename = {folder}/users
htpasswd_encryption = plain
delay = 0
[storage]
filesystem_folder = {folder}/collections
[rights]
type = owner_only
[web]
type = none
[logging]
level = warning
""")
        self.start()

    def start(self):
        self.process = subprocess.Popen([PYTHON, "-m", "radicale", "--config", self.config],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if not wait_for_port(self.process, self.port):
            self.stop()
            print("Radicale did not start:\n" + self.process.stdout.read().decode(errors="replace"))
            sys.exit(77)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def described(kind, text):
    """An entry as the comparison sees it: its UID ("" for none) and its title."""
    if kind == "ics":
        event = next(c for c in icalendar.Calendar.from_ical(text).walk() if c.name == "VEVENT")
        return str(event.get("UID", "")), str(event.get("SUMMARY", ""))
    card = vobject.readOne(text)
    return (card.uid.value if hasattr(card, "uid") else ""), card.fn.value


def file_entries(folder):
    """{"ics"/"vcf": {UID: title}} of the files a run wrote below `folder`,
    and how many have no UID (a document of which nothing could be read):
    a server cannot take those."""
    entries, without_uid = {"ics": {}, "vcf": {}}, 0
    for kind in entries:
        for path in glob.glob(os.path.join(folder, "**", "*." + kind), recursive=True):
            with open(path, encoding="utf-8") as f:
                uid, title = described(kind, f.read())
            if not uid:
                without_uid += 1
                continue
            # A document that two folders list has one UID in both files.
            check(entries[kind].get(uid, title) == title, "two entries of UID " + uid)
            entries[kind][uid] = title
    return entries, without_uid


CONTEXT = None
AUTHORIZATION = "Basic " + base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()


def request(method, url, body=None, depth=None):
    headers = {"Authorization": AUTHORIZATION}
    if depth is not None:
        headers["Depth"] = depth
    req = urllib.request.Request(url, data=body.encode() if body else None, method=method, headers=headers)
    with urllib.request.urlopen(req, context=CONTEXT) as answer:
        return answer.read().decode()


def children(url):
    """The hrefs one level below a collection."""
    answer = request("PROPFIND", url, '<?xml version="1.0"?><propfind xmlns="DAV:"><prop><resourcetype/>'
                     '</prop></propfind>', depth="1")
    path = urllib.parse.urlparse(url).path
    return [href.text for href in ElementTree.fromstring(answer).iter("{DAV:}href") if href.text != path]


def server_entries(collection):
    """{UID: title} of every resource in a collection, and every UID read."""
    entries, every = {}, []
    kind = "ics" if collection.endswith("-calendar/") else "vcf"
    for href in children(collection):
        uid, title = described(kind, request("GET", urllib.parse.urljoin(collection, href)))
        check(href.endswith("." + kind), "a resource named " + href)
        every.append(uid)
        entries[uid] = title
    return entries, every


def compare(expected, base, name, when):
    for kind, suffix in (("ics", "-calendar/"), ("vcf", "-contacts/")):
        got, every = server_entries(base + name + suffix) if expected[kind] else ({}, [])
        missing = {uid: title for uid, title in expected[kind].items() if got.get(uid) != title}
        extra = {uid: title for uid, title in got.items() if expected[kind].get(uid) != title}
        check(not missing and not extra,
              "%s: %s%s lacks %r, has instead %r" % (when, name, suffix, missing, extra))
        check(len(every) == len(set(every)), "%s: an entry is in %s%s twice" % (when, name, suffix))


if not os.path.exists("/usr/bin/radicale"):
    print("Radicale is not installed")
    sys.exit(77)
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
SCRATCH = tempfile.mkdtemp(prefix="pellitrane-radicale-")
STORE = os.path.join(WORK, "mail.nsf")
RUNNER = Runner(PELLITRANE, WORK, STORE, PASSWORD)
run, convert = RUNNER.run, RUNNER.convert
SERVER = None
try:
    make_certificates(SCRATCH)
    SERVER = Radicale(SCRATCH)
    CA = os.path.join(SCRATCH, "ca.pem")
    CONTEXT = ssl.create_default_context(cafile=CA)
    base = "https://localhost:%d/%s/" % (SERVER.port, USER)
    made = run("mkdb", os.path.join(SOURCE, "examples", "mail.json"), STORE)
    check(made.returncode == 0, "mkdb failed: " + made.stderr)
    reference, _ = convert("files")
    check(reference.returncode == 0, "the file run failed: " + reference.stderr)
    expected, without_uid = file_entries(os.path.join(WORK, "files", "mail.nsf"))
    check(without_uid == 0, "an entry of the example has no UID")
    check(expected["ics"] and len(expected["vcf"]) > 1, "the example has no calendar entries or cards")
    url = "https://%s@localhost:%d/" % (USER, SERVER.port)

    # Refused before anything is converted.
    wrong, _ = convert("wrong-password", "--to-dav", url, "--ca-file", CA, env_password="not-it")
    check(wrong.returncode == 2 and "cannot be used" in wrong.stderr and "password" in wrong.stderr,
          "no clear message for a wrong password: %d %s" % (wrong.returncode, wrong.stderr))
    unknown, _ = convert("unknown-ca", "--to-dav", url, "--ca-file", os.path.join(SCRATCH, "other-ca.pem"))
    check(unknown.returncode == 2 and "not trusted" in unknown.stderr,
          "no clear message for an unknown CA: %d %s" % (unknown.returncode, unknown.stderr))
    system_store, _ = convert("system-store", "--to-dav", url)
    check(system_store.returncode == 2 and "not trusted" in system_store.stderr,
          "a certificate the system's store does not hold was taken: " + system_store.stderr)
    for options, text in ((["--to-dav", "http://ann@dav.example.com/"], "unencrypted"),
                          (["--to-dav", "https://ann:%s@localhost/" % PASSWORD], "must not hold a password"),
                          (["--to-dav", url, "--layout", "classic"], "standard layout"),
                          (["--to-dav", url, "--combine"], "cannot be given with --to-dav"),
                          (["--to-dav", "https://localhost/"], "user name is missing")):
        refused, _ = convert("refused", *options)
        check(refused.returncode == 2 and text in refused.stderr,
              "%s: not refused with %r: %s" % (options, text, refused.stderr))
        check(PASSWORD not in refused.stderr, "a refusal repeats the password")
    check(not glob.glob(os.path.join(SCRATCH, "collections", "**", "*.ics"), recursive=True),
          "a refused run sent entries")

    # The whole example, the password from a file; mail stays in files.
    password_file = os.path.join(WORK, "password")
    with open(password_file, "w") as f:
        f.write(PASSWORD + "\n")
    first, first_log = convert("first", "--to-dav", url, "--ca-file", CA, "--password-file", password_file,
                               env_password=None)
    check(first.returncode == 0, "the DAV run failed: " + first.stderr + first_log[-2000:])
    check("Calendar entries go to the CalDAV calendar:\t%smail-calendar/" % base in first_log and
          "Contacts go to the CardDAV address book:\t%smail-contacts/" % base in first_log,
          "the run log does not say where the entries went")
    compare(expected, base, "mail", "first run")
    written = os.path.join(WORK, "first", "mail.nsf")
    check(not glob.glob(os.path.join(written, "**", "*.ics"), recursive=True) and
          not glob.glob(os.path.join(written, "**", "*.vcf"), recursive=True),
          "the DAV run also wrote calendar or card files")
    check(glob.glob(os.path.join(written, "**", "MboxFile.mbx"), recursive=True), "the DAV run wrote no mail")

    # A run again leaves every entry as it is and counts it as sent; one
    # removed on the server comes back.
    removed = children(base + "mail-calendar/")[0]
    request("DELETE", urllib.parse.urljoin(base, removed))
    again, again_log = convert("again", "--to-dav", url, "--ca-file", CA)
    check(again.returncode == 0, "the second DAV run failed: " + again.stderr + again_log[-2000:])
    check("Already on the DAV server, not sent again: " in again_log, "the second run does not say what it left")
    check(re.search(r"Documents written: (\d+)", again.stdout) and
          re.search(r"Documents written: (\d+)", again.stdout).group(1) ==
          re.search(r"Documents written: (\d+)", first.stdout).group(1),
          "the second run counted other documents than the first: %s / %s" % (first.stdout, again.stdout))
    compare(expected, base, "mail", "second run")

    # A generated store with faults, its first run killed part way.
    generated = os.path.join(WORK, "generated.nsf")
    with open(os.path.join(WORK, "generated.json"), "w") as description:
        subprocess.run([os.path.join(BIN, "pellitrane-gen"), "-n", "200", "-s", "11", "--calendar", "35",
                        "--contacts", "35", "--groups", "10", "--faults", "--plain"],
                       stdout=description, check=True)
    made = run("mkdb", os.path.join(WORK, "generated.json"), generated)
    check(made.returncode == 0, "mkdb of the generated store failed: " + made.stderr)
    generated_files, _ = convert("generated-files", store=generated)
    generated_expected, without_uid = file_entries(os.path.join(WORK, "generated-files", "generated.nsf"))
    os.makedirs(os.path.join(WORK, "killed"))
    killed = subprocess.Popen([PELLITRANE, "convert", "-q", "--to-dav", url, "--ca-file", CA,
                               "-o", os.path.join(WORK, "killed"), "--log-dir", os.path.join(WORK, "killed"),
                               generated], env=dict(os.environ, PELLITRANE_PASSWORD=PASSWORD),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stored = os.path.join(SCRATCH, "collections", "collection-root", USER)
    while killed.poll() is None:
        if len(glob.glob(os.path.join(stored, "*", "*.ics")) + glob.glob(os.path.join(stored, "*", "*.vcf"))) >= 40:
            killed.kill()
            break
        time.sleep(0.02)
    killed.wait()
    resumed, resumed_log = convert("resumed", "--to-dav", url, "--ca-file", CA, store=generated)
    check(resumed.returncode == 1, "the resumed run of a store with faults ended with %d: %s"
          % (resumed.returncode, resumed.stderr))
    check(killed.returncode != 0 and "not sent again" in resumed_log, "the first run was not killed part way")
    compare(generated_expected, base, "generated", "generated store")
    totals = [re.search(r"Documents written: (\d+), filtered out by date: \d+, failed: (\d+)", r.stdout)
              for r in (generated_files, resumed)]
    # Each entry the files hold is written once more, but the ones without
    # a UID, which fail.
    check(all(totals) and int(totals[1].group(1)) == int(totals[0].group(1)) - without_uid and
          int(totals[1].group(2)) == int(totals[0].group(2)) + without_uid,
          "the resumed run counted otherwise than the file run (%d without UID): %s / %s"
          % (without_uid, generated_files.stdout, resumed.stdout))
    check("has no UID to name it" in resumed_log or not without_uid, "no line for an entry without UID")

    # The server stops part way: the entries it did not take are errors,
    # the run counts every document once, and a run once it is back
    # completes the collections.
    dropped_store = os.path.join(WORK, "dropped.nsf")
    shutil.copyfile(generated, dropped_store)
    os.makedirs(os.path.join(WORK, "dropped"))
    dropping = subprocess.Popen([PELLITRANE, "convert", "-q", "--to-dav", url, "--ca-file", CA,
                                 "-o", os.path.join(WORK, "dropped"), "--log-dir", os.path.join(WORK, "dropped"),
                                 dropped_store], env=dict(os.environ, PELLITRANE_PASSWORD=PASSWORD),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    while dropping.poll() is None:
        if len(glob.glob(os.path.join(stored, "dropped-*", "*.*"))) >= 40:
            SERVER.stop()
            break
        time.sleep(0.02)
    out, err = dropping.communicate()
    SERVER.start()
    stopped = re.search(r"Documents written: (\d+), filtered out by date: \d+, failed: (\d+)", out)
    check(dropping.returncode == 1 and stopped and int(stopped.group(2)) > int(totals[0].group(2)) + without_uid,
          "a run whose server stopped did not end with errors: %d %s %s" % (dropping.returncode, out, err))
    check(stopped and all(totals) and int(stopped.group(1)) + int(stopped.group(2)) ==
          int(totals[0].group(1)) + int(totals[0].group(2)), "the stopped run lost count of documents: " + out)
    dropped_log = "".join(open(p, encoding="utf-16").read() for p in glob.glob(os.path.join(WORK, "dropped", "*[0-9].txt")))
    check("it cannot be reached" in dropped_log, "the stopped run does not say the server cannot be reached")
    completed, _ = convert("completed", "--to-dav", url, "--ca-file", CA, store=dropped_store)
    check(completed.returncode == 1, "the run after the stop failed otherwise: " + completed.stderr)
    compare(generated_expected, base, "dropped", "after the stopped run")

    for name in glob.glob(os.path.join(WORK, "*-log", "*")) + glob.glob(os.path.join(WORK, "killed", "*.txt")):
        with open(name, "rb") as f:
            content = f.read()
        check(PASSWORD.encode() not in content and PASSWORD.encode("utf-16-le") not in content,
              "the password is in " + name)
    for result in (wrong, unknown, first, again, resumed):
        check(PASSWORD not in result.stdout + result.stderr, "the password is in the program's output")
finally:
    if SERVER:
        SERVER.stop()
    shutil.rmtree(SCRATCH, ignore_errors=True)

finish()
