"""What the tests of the server destinations share: a free local port, a
CA with a server certificate for localhost it signed beside a CA that
nobody trusts, made with openssl, and the runs of the program."""

import glob
import os
import socket
import subprocess
import sys
import time


_failures = []


def check(condition, text):
    """Notes `text` as a failure unless `condition` holds; the run goes on."""
    if not condition:
        _failures.append(text)


def finish():
    """Prints every failure noted and ends the test: status 1 if any."""
    for failure in _failures:
        print("FAIL:", failure)
    sys.exit(1 if _failures else 0)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(process, port, seconds=20):
    """True once a server `process` takes connections on `port`; False when
    it ends first or `seconds` pass."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            if process.poll() is not None or time.monotonic() > deadline:
                return False
            time.sleep(0.05)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_certificates(folder):
    """ca.pem, server.crt and server.key for localhost, and other-ca.pem
    (P-256 keys: made at once, where RSA keys take seconds)."""
    for name in ("ca", "other-ca"):
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                "/CN=Pellitrane test " + name, "-keyout", os.path.join(folder, name + ".key"),
                "-out", os.path.join(folder, name + ".pem"),
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=keyCertSign,cRLSign")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", "/CN=localhost",
            "-keyout", os.path.join(folder, "server.key"), "-out", os.path.join(folder, "server.csr"))
    with open(os.path.join(folder, "san.ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", os.path.join(folder, "server.csr"), "-CA", os.path.join(folder, "ca.pem"),
            "-CAkey", os.path.join(folder, "ca.key"), "-CAcreateserial", "-days", "2",
            "-extfile", os.path.join(folder, "san.ext"), "-out", os.path.join(folder, "server.crt"))


_OWN_PASSWORD = object()


class Runner:
    """Runs `pellitrane` for a test with the password in $PELLITRANE_PASSWORD
    (env_password=None: no such variable), each conversion into WORK/NAME
    with its run log and problems report in WORK/NAME-log."""

    def __init__(self, pellitrane, work, store, password):
        self.pellitrane, self.work, self.store, self.password = pellitrane, work, store, password

    def run(self, *args, env_password=_OWN_PASSWORD):
        env = dict(os.environ)
        env.pop("PELLITRANE_PASSWORD", None)
        password = self.password if env_password is _OWN_PASSWORD else env_password
        if password is not None:
            env["PELLITRANE_PASSWORD"] = password
        return subprocess.run([self.pellitrane, *args], capture_output=True, text=True, env=env,
                              stdin=subprocess.DEVNULL)

    def convert(self, name, *options, env_password=_OWN_PASSWORD, store=None):
        """The run's result and the text of its run log and problems report."""
        out, log = os.path.join(self.work, name), os.path.join(self.work, name + "-log")
        os.makedirs(out, exist_ok=True)
        os.makedirs(log, exist_ok=True)
        result = self.run("convert", "-q", *options, "-o", out, "--log-dir", log, store or self.store,
                          env_password=env_password)
        texts = [open(p, encoding="utf-16").read() for p in glob.glob(os.path.join(log, "*[0-9].txt"))]
        texts += [open(p, encoding="utf-8").read() for p in glob.glob(os.path.join(log, "*_problems.csv"))]
        return result, "".join(texts)
