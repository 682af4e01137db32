"""What the tests of the server destinations share: a free local port, and
a CA with a server certificate for localhost it signed beside a CA that
nobody trusts, made with openssl."""

import os
import socket
import subprocess


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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
