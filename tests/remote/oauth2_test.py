#!/usr/bin/python3
"""`pellitrane convert --to imaps://... --oauth2-token-file FILE` against a
Dovecot that takes OAuth2 tokens only and asks a small HTTP server of this
test whether a token is good: with the right token every mail arrives
(read back with imaplib over XOAUTH2), a wrong one is refused before
anything is converted with a clear message, and the token is in no
message or log. `--to-dav` sends the token as "Authorization: Bearer"
and no Basic credentials, to a server of the test that refuses it.
Exit 77 (skipped) when Dovecot is not installed.

usage: oauth2_test.py BIN_DIR SOURCE_DIR WORK_DIR
"""

import http.server
import imaplib
import json
import mailbox
import os
import shutil
import ssl
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from dovecot_server import DOVECOT, Dovecot  # noqa: E402
from test_servers import Runner, check, finish, free_port, make_certificates  # noqa: E402

BIN, SOURCE, WORK = sys.argv[1:4]
USER = "ann"
TOKEN = "ya29.Right-Token_0123456789"
WRONG = "ya29.Wrong-Token_9876543210"


class Introspection(http.server.BaseHTTPRequestHandler):
    """Answers as an OAuth2 server's introspection endpoint: active, with
    the user's name, for TOKEN only."""

    def do_POST(self):
        form = urllib.parse.parse_qs(self.rfile.read(int(self.headers.get("Content-Length", 0))).decode())
        answer = {"active": True, "username": USER} if form.get("token") == [TOKEN] else {"active": False}
        body = json.dumps(answer).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class RefusingDav(http.server.BaseHTTPRequestHandler):
    """A DAV server that keeps each request's Authorization header and
    refuses every request."""

    seen = []

    def do_PROPFIND(self):
        self.seen.append(self.headers.get("Authorization"))
        self.send_response(401)
        self.send_header("WWW-Authenticate", "Bearer")
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_OPTIONS = do_PROPFIND

    def log_message(self, *args):
        pass


def token_file(name, token):
    path = os.path.join(WORK, name)
    with open(path, "w") as f:
        f.write(token + "\n")
    os.chmod(path, 0o600)
    return path


def xoauth2(imap):
    imap.authenticate("XOAUTH2", lambda _: ("user=%s\1auth=Bearer %s\1\1" % (USER, TOKEN)).encode())


if not os.path.exists(DOVECOT):
    print("Dovecot is not installed")
    sys.exit(77)
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
SCRATCH = tempfile.mkdtemp(prefix="pellitrane-dovecot-oauth2-")
os.chmod(SCRATCH, 0o755)
STORE = os.path.join(WORK, "mail.nsf")
RUNNER = Runner(os.path.join(BIN, "pellitrane"), WORK, STORE, None)
HTTP = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), Introspection)
DAV = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), RefusingDav)
for served in (HTTP, DAV):
    threading.Thread(target=served.serve_forever, daemon=True).start()
SERVER = None
results = []
try:
    make_certificates(SCRATCH)
    SERVER = Dovecot(SCRATCH, USER, "unused", "http://127.0.0.1:%d/introspect" % HTTP.server_port)
    CA = os.path.join(SCRATCH, "ca.pem")
    made = RUNNER.run("mkdb", os.path.join(SOURCE, "examples", "mail.json"), STORE)
    check(made.returncode == 0, "mkdb failed: " + made.stderr)
    reference, _ = RUNNER.convert("mbox")
    check(reference.returncode == 0, "the MBOX run failed: " + reference.stderr)
    expected = sum(len(mailbox.mbox(os.path.join(root, name)))
                   for root, _, names in os.walk(os.path.join(WORK, "mbox")) for name in names
                   if name == "MboxFile.mbx")
    url = "imaps://%s@localhost:%d/Notes" % (USER, SERVER.tls_port)

    wrong = RUNNER.convert("wrong-token", "--to", url, "--ca-file", CA,
                           "--oauth2-token-file", token_file("wrong", WRONG))
    results.append(wrong)
    check(wrong[0].returncode == 2, "a wrong token ended with %d" % wrong[0].returncode)
    check("cannot be used" in wrong[0].stderr and "token" in wrong[0].stderr,
          "no clear message for a wrong token: " + wrong[0].stderr)

    right = RUNNER.convert("right-token", "--to", url, "--ca-file", CA,
                           "--oauth2-token-file", token_file("right", TOKEN))
    results.append(right)
    check(right[0].returncode == 0, "the run with the right token failed: " + right[0].stderr)
    imap = imaplib.IMAP4_SSL("localhost", SERVER.tls_port,
                             ssl_context=ssl.create_default_context(cafile=CA))
    xoauth2(imap)
    arrived = 0
    _, listed = imap.list()
    for line in listed:
        flags, name = line.decode().split(")", 1)[0], line.decode().rsplit(' "/" ', 1)[1]
        if "\\Noselect" not in flags:
            arrived += int(imap.select(name, readonly=True)[1][0])
    imap.logout()
    check(expected > 0 and arrived == expected,
          "%d mails arrived with the right token, the MBOX output holds %d" % (arrived, expected))
    dav = RUNNER.convert("dav", "--to-dav", "http://%s@localhost:%d/" % (USER, DAV.server_port),
                         "--oauth2-token-file", token_file("dav-token", TOKEN))
    results.append(dav)
    check(dav[0].returncode == 2 and "cannot be used" in dav[0].stderr,
          "a refused token did not end the DAV run clearly: " + dav[0].stderr)
    check(RefusingDav.seen and set(RefusingDav.seen) == {"Bearer " + TOKEN},
          "the DAV server was sent %r, not the bearer token alone" % RefusingDav.seen)

    for result, log in results:
        for token in (TOKEN, WRONG):
            check(token not in result.stdout + result.stderr + log, "the token is in a message or log")
finally:
    if SERVER:
        SERVER.stop()
    HTTP.shutdown()
    DAV.shutdown()
    shutil.rmtree(SCRATCH, ignore_errors=True)

finish()
