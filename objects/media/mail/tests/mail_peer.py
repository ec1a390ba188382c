#!/usr/bin/env python3
"""Runs a test program against a local SMTP server and local POP3 servers
and checks what the SMTP server saw.

    mail_peer.py [EMULATOR...] PROGRAM

Starts aiosmtpd (LOGIN and PLAIN; every MAIL and RCPT command line is
recorded), Debian's dovecot as the POP3 server of a two-message mailbox
(dovecot_pop3.py), and a small responder that names message numbers no
server should, all on free loopback ports. Runs the program with
QV_SMTP_PORT, QV_POP3_PORT and QV_POP3_ODD_PORT set, then checks that the
SMTP server accepted exactly the one message mail_classes_socket_test
delivers, with the command lines it must send."""
import os
import socket
import socketserver
import subprocess
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

from dovecot_pop3 import DovecotPop3

USER = "ann"
PASSWORD = "s3cret-pw"

MAILBOX = [
    b"From: carol@example.org\r\nTo: ann@example.org\r\nSubject: =?iso-8859-1?B?Zmlyc3Q=?=\r\n"
    b"X-Priority: 2\r\n\r\nHello Ann,\r\n.\r\n..two dots\r\n.leading dot\r\nbye\r\n",
    b"From: dave@example.org\r\nTo: ann@example.org\r\nSubject: long\r\n\r\n"
    + b"".join(b"line %04d of the long message\r\n" % i for i in range(400)),
]


class OddPop3Handler(socketserver.StreamRequestHandler):
    """Logs anyone in and lists message numbers far above what it holds."""

    def handle(self):
        self.wfile.write(b"+OK odd POP3 ready\r\n")
        for line in self.rfile:
            verb = line.split(b" ")[0].strip().upper()
            if verb == b"LIST":
                self.wfile.write(b"+OK 2 messages\r\n1 120\r\n2 200\r\n2147483647 5\r\n99 7\r\n.\r\n")
            elif verb == b"UIDL":
                self.wfile.write(b"+OK\r\n1 first\r\n2147483647 huge\r\n.\r\n")
            elif verb == b"QUIT":
                self.wfile.write(b"+OK bye\r\n")
                return
            else:
                self.wfile.write(b"+OK\r\n")


class RecordingSMTP(SMTP):
    """Keeps the MAIL and RCPT command lines as they arrived."""
    lines = []

    async def smtp_MAIL(self, arg):
        RecordingSMTP.lines.append("MAIL " + arg)
        await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        RecordingSMTP.lines.append("RCPT " + arg)
        await super().smtp_RCPT(arg)


class RecordingController(Controller):
    def factory(self):
        return RecordingSMTP(self.handler, **self.SMTP_kwargs)


class Recorder:
    def __init__(self):
        self.messages = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.content))
        return "250 queued"

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == USER.encode() and auth_data.password == PASSWORD.encode()
        return AuthResult(success=ok, handled=False)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# What SendMail must send for the Mail that mail_classes_socket_test
# delivers first: the bare addresses, whatever display names and blanks the
# header texts hold.
ENVELOPE_LINES = ["MAIL FROM:<ann@example.org>", "RCPT TO:<bob@example.org>", "RCPT TO:<dave@example.org>",
                  "RCPT TO:<carol@example.org>", "RCPT TO:<hidden@example.org>"]


def check(smtp, lines):
    failures = []
    if lines[:len(ENVELOPE_LINES)] != ENVELOPE_LINES:
        failures.append(f"SMTP: command lines {lines[:len(ENVELOPE_LINES)]!r}")
    if len(smtp.messages) != 1:
        failures.append(f"SMTP: {len(smtp.messages)} messages accepted, expected 1")
    else:
        sender, recipients, content = smtp.messages[0]
        if sender != "ann@example.org" or recipients != [line[9:-1] for line in ENVELOPE_LINES[1:]]:
            failures.append(f"SMTP: envelope {sender!r} {recipients!r}")
        lines = content.split(b"\r\n")
        if any(line.lower().startswith(b"bcc:") for line in lines):
            failures.append("SMTP: the Bcc header was transmitted")
        for header in (b"From: Ann Example <ann@example.org>", b"To: Bob <bob@example.org>,  dave@example.org "):
            if header not in lines:
                failures.append(f"SMTP: header line {header!r} not kept as written")
        if b"Content-Disposition: attachment" not in content:
            failures.append("SMTP: the attachment is missing")
    return failures


def main():
    program = sys.argv[1:]
    smtp = Recorder()
    controller = RecordingController(smtp, hostname="127.0.0.1", port=free_port(), auth_require_tls=False,
                                     authenticator=smtp.authenticator, auth_exclude_mechanism=["CRAM-MD5"])
    controller.start()
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    odd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), OddPop3Handler)
    odd.daemon_threads = True
    threading.Thread(target=odd.serve_forever, daemon=True).start()
    try:
        with DovecotPop3(USER, PASSWORD, MAILBOX) as pop3:
            env = dict(os.environ, QV_SMTP_PORT=str(controller.port), QV_POP3_PORT=str(pop3.port),
                       QV_POP3_ODD_PORT=str(odd.server_address[1]))
            result = subprocess.run(program, env=env)
            time.sleep(0.2)  # let the servers finish their last sessions
            if result.returncode != 0:
                print(pop3.log(), end="")
    finally:
        controller.stop()
        odd.shutdown()
    failures = check(smtp, RecordingSMTP.lines)
    for failure in failures:
        print("mail_peer:", failure)
    if result.returncode != 0:
        print("mail_peer: the program failed with", result.returncode)
    return 1 if failures or result.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
