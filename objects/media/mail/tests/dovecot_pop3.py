"""A real POP3 server for the mail tests: Debian's dovecot (dovecot-pop3d),
run in the foreground on a free loopback port with a throwaway
configuration, passwd file and maildir in a temporary folder. Nothing of the
system's own dovecot (its configuration, its service) is used or touched.

    with DovecotPop3(user, password, messages) as server:
        ... server.port ...

Messages are bytes with CR LF line ends; they are stored with LF line ends,
as maildirs hold them, and dovecot sends them with CR LF again."""
import grp
import os
import pwd
import shutil
import socket
import subprocess
import tempfile
import time

DOVECOT = "/usr/sbin/dovecot"

CONFIG = """\
base_dir = {root}/run
state_dir = {root}/state
log_path = {root}/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain
auth_failure_delay = 0
first_valid_uid = {uid}
last_valid_uid = {uid}
mail_location = maildir:{root}/mail/%u
{users}
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {root}/passwd
}}
userdb {{
  driver = static
  args = uid={uid} gid={gid} home={root}/mail/%u
}}
service pop3-login {{
{login_chroot}
  inet_listener pop3 {{
    address = 127.0.0.1
    port = {port}
  }}
  inet_listener pop3s {{
    port = 0
  }}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DovecotPop3:
    def __init__(self, user, password, messages):
        self.user, self.password, self.messages = user, password, messages
        self.root = self.process = None
        self.port = 0

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="qv-dovecot-")
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)

    def log(self):
        try:
            with open(os.path.join(self.root, "dovecot.log"), errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def _mail_owner(self):
        # Run as root, dovecot drops to its own users for the login and
        # internal processes; mail is read as an unprivileged user. Run as
        # anyone else, every process stays that user (which cannot chroot).
        if os.geteuid() == 0:
            owner = pwd.getpwnam("nobody")
            return owner.pw_uid, grp.getgrgid(owner.pw_gid).gr_gid, "", ""
        me = pwd.getpwuid(os.geteuid()).pw_name
        group = grp.getgrgid(os.getegid()).gr_name
        users = (f"default_internal_user = {me}\ndefault_internal_group = {group}\ndefault_login_user = {me}\n"
                 "service anvil {\n  chroot =\n}\n")
        return os.geteuid(), os.getegid(), users, "  chroot ="

    def _start(self):
        uid, gid, users, login_chroot = self._mail_owner()
        os.chmod(self.root, 0o755)
        maildir = os.path.join(self.root, "mail", self.user)
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(maildir, sub))
        for number, message in enumerate(self.messages, 1):
            # Delivery times in message order fix the message numbers.
            name = os.path.join(maildir, "cur", "%d.M%dP1.qv:2,S" % (1000000000 + number, number))
            with open(name, "wb") as out:
                out.write(message.replace(b"\r\n", b"\n"))
        for folder, _, files in os.walk(os.path.join(self.root, "mail")):
            os.chown(folder, uid, gid)
            for name in files:
                os.chown(os.path.join(folder, name), uid, gid)
        with open(os.path.join(self.root, "passwd"), "w") as out:
            out.write(f"{self.user}:{{PLAIN}}{self.password}\n")
        for sub in ("run", "state"):
            os.makedirs(os.path.join(self.root, sub))
        self.port = free_port()
        config = os.path.join(self.root, "dovecot.conf")
        with open(config, "w") as out:
            out.write(CONFIG.format(root=self.root, uid=uid, gid=gid, users=users, login_chroot=login_chroot,
                                    port=self.port))
        self.process = subprocess.Popen([DOVECOT, "-F", "-c", config], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("dovecot ended at start-up:\n" + self.log())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=2) as probe:
                    if probe.makefile("rb").readline().startswith(b"+OK"):
                        return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("dovecot did not answer on port %d:\n%s" % (self.port, self.log()))
