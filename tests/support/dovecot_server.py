"""A Dovecot started on local ports with a configuration of its own, for
the tests and benchmarks of the IMAP destination."""

import os
import pwd
import shutil
import signal
import subprocess

from test_servers import free_port, wait_for_port

DOVECOT = shutil.which("dovecot") or "/usr/sbin/dovecot"


class Dovecot:
    """A Dovecot of its own: base_dir, log and mail under a scratch folder
    that holds the certificates of make_certificates, one user with its
    password, IMAP with STARTTLS on plain_port and TLS on tls_port. With
    introspection_url the user signs in with an OAuth2 token instead,
    which Dovecot has that URL check (RFC 7662 introspection by POST)."""

    def __init__(self, folder, user, password, introspection_url=None):
        self.folder = folder
        self.plain_port = free_port()
        self.tls_port = free_port()
        if os.getuid() == 0:
            # Dovecot serves no mail as root: the mail belongs to nobody.
            mail_user = pwd.getpwnam("nobody")
            login_user, internal_user = "dovenull", "dovecot"
        else:
            mail_user = pwd.getpwuid(os.getuid())
            login_user = internal_user = mail_user.pw_name
        home = os.path.join(folder, "home", user)
        os.makedirs(home)
        for path in (os.path.join(folder, "home"), home):
            os.chown(path, mail_user.pw_uid, mail_user.pw_gid)
        with open(os.path.join(folder, "passwd"), "w") as users:
            users.write("%s:{PLAIN}%s::::::\n" % (user, password))
        passdb = f"driver = passwd-file\n  args = scheme=PLAIN {folder}/passwd"
        if introspection_url:
            with open(os.path.join(folder, "oauth2.conf.ext"), "w") as oauth2:
                oauth2.write(f"introspection_mode = post\nintrospection_url = {introspection_url}\n"
                             "username_attribute = username\nactive_attribute = active\n"
                             "active_value = true\n")
            passdb = f"driver = oauth2\n  mechanisms = xoauth2 oauthbearer\n  args = {folder}/oauth2.conf.ext"
        dh = "/usr/share/dovecot/dh.pem"
        special_use = "".join(f"  mailbox {name} {{\n    special_use = \\{name}\n    auto = create\n  }}\n"
                              for name in ("Sent", "Drafts", "Trash", "Junk"))
        config = f"""
protocols = imap
listen = 127.0.0.1
base_dir = {folder}/run
state_dir = {folder}/state
log_path = {folder}/dovecot.log
ssl = required
ssl_cert = <{folder}/server.crt
ssl_key = <{folder}/server.key
{"ssl_dh = <" + dh if os.path.exists(dh) else ""}
auth_mechanisms = plain{" login xoauth2 oauthbearer" if introspection_url else ""}
passdb {{
  {passdb}
}}
userdb {{
  driver = static
  args = uid={mail_user.pw_uid} gid={mail_user.pw_gid} home={home}
}}
first_valid_uid = 1
mail_location = maildir:~/Maildir
mail_fsync = never
default_login_user = {login_user}
default_internal_user = {internal_user}
namespace inbox {{
  inbox = yes
  separator = /
{special_use}}}
service imap-login {{
  inet_listener imap {{
    port = {self.plain_port}
  }}
  inet_listener imaps {{
    port = {self.tls_port}
    ssl = yes
  }}
}}
"""
        self.config = os.path.join(folder, "dovecot.conf")
        with open(self.config, "w") as f:
            f.write(config)
        self.start()

    def start(self):
        folder = self.folder
        self.process = subprocess.Popen([DOVECOT, "-F", "-c", self.config],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if not wait_for_port(self.process, self.tls_port):
            output = self.process.stdout.read().decode(errors="replace")
            log = open(os.path.join(folder, "dovecot.log")).read() if os.path.exists(
                os.path.join(folder, "dovecot.log")) else ""
            raise SystemExit("Dovecot did not start:\n" + output + log)

    def descendants(self):
        """The processes the server started (its imap processes live on
        after the master ends, with their connections)."""
        parents = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as stat:
                        parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
                except (OSError, IndexError, ValueError):
                    pass
        found, wanted = [], {self.process.pid}
        while wanted:
            children = [pid for pid, parent in parents.items() if parent in wanted]
            found += children
            wanted = set(children)
        return found

    def stop(self):
        started = self.descendants()
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for pid in started:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
