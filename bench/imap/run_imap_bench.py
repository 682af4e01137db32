#!/usr/bin/python3
"""Mails per second into a local Dovecot: `pellitrane convert --to imaps://`
of a generated store beside a plain Python imaplib loop that APPENDs the
same mails (read from the store's MBOX output with mailbox, each with its
flags and date, one APPEND each over one TLS connection) and beside
Dovecot's own import of the same MBOX files (`doveadm import`).

The Dovecot is the one the IMAP destination's test starts (its own
configuration, ports, certificate and user). The three take turns for
--rounds rounds, each run into an empty mail store (the server stopped,
its Maildir removed, started again); after each run the mailboxes are
counted over IMAP, and a run that did not leave every mail there stops the
benchmark rather than being counted fast. Prints the medians in mails per
second and the ratios ours / Python loop and ours / doveadm.

    run_imap_bench.py [--bin-dir DIR] [--mails N] [--rounds R] [--keep]
"""

import argparse
import base64
import email
import email.utils
import glob
import imaplib
import mailbox
import os
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from dovecot_server import DOVECOT, Dovecot  # noqa: E402
from test_servers import Runner, make_certificates  # noqa: E402

USER = "bench"
PASSWORD = "Bench-pass-1"
DOVEADM = shutil.which("doveadm") or "/usr/bin/doveadm"


def default_bin_dir():
    return os.environ.get("PELLITRANE_BIN_DIR") or os.path.join(ROOT, "build", "bin")


def mbox_files(database_folder):
    """Folder path -> its MboxFile.mbx, for each folder of the MBOX output."""
    return {os.path.relpath(os.path.dirname(path), database_folder): path
            for path in glob.glob(os.path.join(database_folder, "**", "MboxFile.mbx"), recursive=True)}


def utf7_name(name):
    """A mailbox name in IMAP's modified UTF-7, quoted."""
    out, pending = [], ""

    def flush():
        if pending:
            encoded = base64.b64encode(pending.encode("utf-16-be")).decode().rstrip("=").replace("/", ",")
            out.append("&" + encoded + "-")
    for char in name:
        if " " <= char <= "~":
            flush()
            pending = ""
            out.append("&-" if char == "&" else char)
        else:
            pending += char
    flush()
    return '"' + "".join(out).replace("\\", "\\\\").replace('"', '\\"') + '"'


def message_id_of(data):
    return email.message_from_bytes(data.split(b"\r\n\r\n", 1)[0] + b"\r\n\r\n")["Message-ID"]


def appends(files):
    """(folder, flags, date, bytes) of every mail of the MBOX files, read
    before the Python loop's clock starts, as pellitrane's store is built
    before its own."""
    mails = []
    for folder, path in sorted(files.items()):
        box = mailbox.mbox(path)
        for key in box.keys():
            message = box[key]
            flags = "(\\Seen)" if "R" in (message["Status"] or "") else "()"
            when = email.utils.parsedate_to_datetime(message["Date"])
            data = box.get_bytes(key).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            mails.append((folder, flags, imaplib.Time2Internaldate(when), data))
    return mails


class Bench:
    def __init__(self, args):
        self.args = args
        self.scratch = tempfile.mkdtemp(prefix="pellitrane-imap-bench-")
        os.chmod(self.scratch, 0o755)
        self.work = os.path.join(self.scratch, "work")
        os.makedirs(self.work)
        self.ca = os.path.join(self.scratch, "ca.pem")
        self.pellitrane = os.path.join(args.bin_dir, "pellitrane")
        self.store = os.path.join(self.work, "bench.nsf")
        self.runner = Runner(self.pellitrane, self.work, self.store, PASSWORD)
        self.server = None

    def prepare(self):
        make_certificates(self.scratch)
        self.server = Dovecot(self.scratch, USER, PASSWORD)
        description = os.path.join(self.work, "bench.json")
        with open(description, "w") as out:
            subprocess.run([os.path.join(self.args.bin_dir, "pellitrane-gen"), "-n", str(self.args.mails),
                            "-s", "7", "--mail-only"], stdout=out, check=True)
        made = self.runner.run("mkdb", description, self.store)
        if made.returncode != 0:
            raise SystemExit("mkdb failed: " + made.stderr)
        result, _ = self.runner.convert("mbox")
        if result.returncode != 0:
            raise SystemExit("the MBOX run failed: " + result.stderr)
        self.files = mbox_files(os.path.join(self.work, "mbox", "bench.nsf"))
        self.mails = appends(self.files)
        # pellitrane sends a mail that a folder lists twice once (the
        # second has its Message-ID in the mailbox already); the loop and
        # doveadm take every copy.
        self.distinct = len({(folder, message_id_of(data)) for folder, _, _, data in self.mails})
        self.doveadm_source = self.flat_mbox_tree()

    def flat_mbox_tree(self):
        """The MBOX files as one folder of mbox files for doveadm's mbox
        format (a folder with mails and subfolders cannot be both a file
        and a folder there), named F0, F1, ..., and an empty
        INBOX; readable by the user the server's mail processes run as."""
        root = os.path.join(self.scratch, "doveadm-source")
        os.makedirs(os.path.join(root, "folders"))
        open(os.path.join(root, "inbox"), "w").close()
        for number, path in enumerate(self.files.values()):
            shutil.copyfile(path, os.path.join(root, "folders", "F%d" % number))
        for dirpath, dirnames, filenames in os.walk(root):
            os.chmod(dirpath, 0o777)
            for name in filenames:
                os.chmod(os.path.join(dirpath, name), 0o666)
        return "mbox:%s/folders:INBOX=%s/inbox:INDEX=MEMORY" % (root, root)

    def empty_server(self):
        self.server.stop()
        shutil.rmtree(os.path.join(self.scratch, "home", USER, "Maildir"), ignore_errors=True)
        self.server.start()

    def client(self):
        context = ssl.create_default_context(cafile=self.ca)
        imap = imaplib.IMAP4_SSL("localhost", self.server.tls_port, ssl_context=context)
        imap.login(USER, PASSWORD)
        return imap

    def count(self):
        """The number of mails in all the user's mailboxes, read over IMAP."""
        imap = self.client()
        total = 0
        _, listed = imap.list()
        for line in listed:
            name = line.decode().rsplit(' "/" ', 1)[1]
            if "\\Noselect" in line.decode():
                continue
            status, answer = imap.status(name, "(MESSAGES)")
            if status == "OK":
                total += int(answer[0].decode().rsplit("MESSAGES ", 1)[1].rstrip(")"))
        imap.logout()
        return total

    def run_ours(self, round_number):
        url = "imaps://%s@localhost:%d/Notes" % (USER, self.server.tls_port)
        start = time.monotonic()
        result, _ = self.runner.convert("ours-%d" % round_number, "--to", url, "--ca-file", self.ca)
        seconds = time.monotonic() - start
        if result.returncode != 0:
            raise SystemExit("pellitrane --to imaps failed: " + result.stderr)
        return seconds

    def run_python(self, round_number):
        start = time.monotonic()
        imap = self.client()
        made = set()
        for folder, flags, when, data in self.mails:
            name = utf7_name("Py/" + folder)
            if folder not in made:
                imap.create(name)
                made.add(folder)
            status, answer = imap.append(name, flags, when, data)
            if status != "OK":
                raise SystemExit("the Python loop's APPEND failed: %r" % answer)
        imap.logout()
        return time.monotonic() - start

    def run_doveadm(self, round_number):
        start = time.monotonic()
        result = subprocess.run([DOVEADM, "-c", self.server.config, "import", "-u", USER, self.doveadm_source,
                                 "", "all"], capture_output=True, text=True)
        seconds = time.monotonic() - start
        if result.returncode != 0:
            raise SystemExit("doveadm import failed: " + result.stderr)
        return seconds

    def measure(self):
        sides = [("pellitrane --to imaps", self.run_ours, self.distinct),
                 ("python imaplib loop", self.run_python, len(self.mails)),
                 ("doveadm import", self.run_doveadm, len(self.mails))]
        times = {name: [] for name, _, _ in sides}
        counts = {name: expected for name, _, expected in sides}
        for round_number in range(self.args.rounds):
            # Each round starts with another side, so none always runs first.
            order = sides[round_number % len(sides):] + sides[:round_number % len(sides)]
            for name, run, expected in order:
                self.empty_server()
                seconds = run(round_number)
                found = self.count()
                if found != expected:
                    raise SystemExit("%s left %d mails on the server, not %d" % (name, found, expected))
                times[name].append(seconds)
                print("round %d  %-22s %6.2f s  %7.0f mails/s  (%d mails read back)"
                      % (round_number + 1, name, seconds, expected / seconds, found), flush=True)
        rates = {name: counts[name] / statistics.median(values) for name, values in times.items()}
        print("\n%d mails in %d folders (%d distinct), medians of %d rounds:"
              % (len(self.mails), len(self.files), self.distinct, self.args.rounds))
        for name, rate in rates.items():
            print("  %-22s %7.0f mails/s  (%.2f s for %d mails)"
                  % (name, rate, statistics.median(times[name]), counts[name]))
        ours = rates["pellitrane --to imaps"]
        print("  ours / python loop  %.2fx (aim: 5x)" % (ours / rates["python imaplib loop"]))
        print("  ours / doveadm      %.2fx (aim: 0.5x)" % (ours / rates["doveadm import"]))

    def close(self):
        if self.server:
            self.server.stop()
        if self.args.keep:
            print("kept", self.scratch)
        else:
            shutil.rmtree(self.scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin-dir", default=default_bin_dir(), help="where pellitrane and pellitrane-gen are")
    parser.add_argument("--mails", type=int, default=2000, help="mails of the generated store")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder (server log, outputs)")
    args = parser.parse_args()
    for program in (DOVECOT, DOVEADM):
        if not os.path.exists(program):
            raise SystemExit(program + " is not installed (Debian: dovecot-imapd)")
    bench = Bench(args)
    try:
        bench.prepare()
        bench.measure()
    finally:
        bench.close()


if __name__ == "__main__":
    main()
