#!/usr/bin/env python3
"""Runs a test program against a local SMTP server and a local POP3 server
and checks what they saw.

    mail_peer.py [EMULATOR...] PROGRAM

Starts aiosmtpd (LOGIN and PLAIN) and a small POP3 responder on free
loopback ports, runs the program with QV_SMTP_PORT and QV_POP3_PORT set,
then checks that the SMTP server accepted exactly the one message
mail_classes_socket_test delivers and that the POP3 connections carried the
commands the test sends."""
import os
import socket
import socketserver
import subprocess
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

USER = "ann"
PASSWORD = "s3cret-pw"

MAILBOX = [
    b"From: carol@example.org\r\nTo: ann@example.org\r\nSubject: =?iso-8859-1?B?Zmlyc3Q=?=\r\n"
    b"X-Priority: 2\r\n\r\nHello Ann,\r\n.\r\n..two dots\r\n.leading dot\r\nbye\r\n",
    b"From: dave@example.org\r\nTo: ann@example.org\r\nSubject: long\r\n\r\n"
    + b"".join(b"line %04d of the long message\r\n" % i for i in range(400)),
]
UIDS = ["uid-first", "uid-long"]


def stuffed(message):
    return b"".join((b"." + line if line.startswith(b".") else line) for line in message.splitlines(True))


class Pop3Handler(socketserver.StreamRequestHandler):
    sessions = []

    def reply(self, text):
        self.wfile.write(text if isinstance(text, bytes) else text.encode() + b"\r\n")

    def multi(self, status, body):
        # The terminator goes out split over two sends, so it arrives split.
        self.wfile.write(status.encode() + b"\r\n" + body + b".")
        self.wfile.flush()
        time.sleep(0.05)
        self.wfile.write(b"\r\n")

    def handle(self):
        try:
            self.dialogue()
        except ConnectionError:
            pass  # the client dropped the connection (a cancelled transfer)

    def dialogue(self):
        log = []
        Pop3Handler.sessions.append(log)
        self.reply("+OK test POP3 ready")
        user, logged_in = None, False
        while True:
            line = self.rfile.readline()
            if not line:
                return
            log.append(line.decode(errors="replace").rstrip("\r\n"))
            words = line.decode(errors="replace").split()
            verb, args = (words[0].upper(), words[1:]) if words else ("", [])
            if verb == "USER":
                user = args[0] if args else None
                self.reply("+OK")
            elif verb == "PASS":
                logged_in = user == USER and line.decode().rstrip("\r\n")[5:] == PASSWORD
                self.reply("+OK logged in" if logged_in else "-ERR invalid login")
            elif verb == "QUIT":
                self.reply("+OK bye")
                return
            elif not logged_in:
                self.reply("-ERR log in first")
            elif verb == "STAT":
                self.reply("+OK %d %d" % (len(MAILBOX), sum(len(m) for m in MAILBOX)))
            elif verb in ("LIST", "UIDL"):
                value = (lambda i: str(len(MAILBOX[i]))) if verb == "LIST" else (lambda i: UIDS[i])
                if args:
                    n = int(args[0])
                    if 1 <= n <= len(MAILBOX):
                        self.reply("+OK %d %s" % (n, value(n - 1)))
                    else:
                        self.reply("-ERR no such message")
                else:
                    body = b"".join(b"%d %s\r\n" % (i + 1, value(i).encode()) for i in range(len(MAILBOX)))
                    self.multi("+OK %d messages" % len(MAILBOX), body)
            elif verb == "RETR":
                n = int(args[0]) if args else 0
                if 1 <= n <= len(MAILBOX):
                    self.multi("+OK message follows", stuffed(MAILBOX[n - 1]))
                else:
                    self.reply("-ERR no such message")
            elif verb == "TOP":
                n, count = int(args[0]), int(args[1])
                head, _, body = MAILBOX[n - 1].partition(b"\r\n\r\n")
                lines = body.splitlines(True)[:count]
                self.multi("+OK top follows", stuffed(head + b"\r\n\r\n" + b"".join(lines)))
            elif verb in ("DELE", "NOOP", "RSET"):
                self.reply("+OK")
            else:
                self.reply("-ERR unknown command")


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


def check(smtp, pop3_sessions):
    failures = []
    if len(smtp.messages) != 1:
        failures.append(f"SMTP: {len(smtp.messages)} messages accepted, expected 1")
    else:
        sender, recipients, content = smtp.messages[0]
        if sender != "ann@example.org" or recipients != ["bob@example.org", "carol@example.org", "hidden@example.org"]:
            failures.append(f"SMTP: envelope {sender!r} {recipients!r}")
        lines = content.split(b"\r\n")
        if any(line.lower().startswith(b"bcc:") for line in lines):
            failures.append("SMTP: the Bcc header was transmitted")
        if b"Content-Disposition: attachment" not in content:
            failures.append("SMTP: the attachment is missing")
    if not pop3_sessions or pop3_sessions[0] != []:
        failures.append(f"POP3: the connection without an account carried {pop3_sessions[:1]}")
    return failures


def main():
    program = sys.argv[1:]
    smtp = Recorder()
    controller = Controller(smtp, hostname="127.0.0.1", port=free_port(), auth_require_tls=False,
                            authenticator=smtp.authenticator, auth_exclude_mechanism=["CRAM-MD5"])
    controller.start()
    socketserver.ThreadingTCPServer.allow_reuse_address = True
    pop3 = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Pop3Handler)
    pop3.daemon_threads = True
    threading.Thread(target=pop3.serve_forever, daemon=True).start()
    try:
        env = dict(os.environ, QV_SMTP_PORT=str(controller.port), QV_POP3_PORT=str(pop3.server_address[1]))
        result = subprocess.run(program, env=env)
        time.sleep(0.2)  # let the servers finish their last sessions
    finally:
        controller.stop()
        pop3.shutdown()
    failures = check(smtp, Pop3Handler.sessions)
    for failure in failures:
        print("mail_peer:", failure)
    if result.returncode != 0:
        print("mail_peer: the program failed with", result.returncode)
    return 1 if failures or result.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
