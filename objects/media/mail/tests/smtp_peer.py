#!/usr/bin/env python3
"""Runs a test program against two local SMTP servers and checks what they
received.

    smtp_peer.py [EMULATOR...] PROGRAM

Starts aiosmtpd on two free loopback ports (one offering LOGIN and PLAIN,
one also CRAM-MD5), runs the program with QV_SMTP_PORT and
QV_SMTP_CRAM_PORT set, then checks that each server accepted exactly the one
message smtp_socket_test sends it."""
import hmac
import os
import socket
import subprocess
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import MISSING, AuthResult

USER = b"ann"
PASSWORD = b"s3cret-pw"


class Recorder:
    def __init__(self):
        self.messages = []
        self.logins = []

    async def handle_DATA(self, server, session, envelope):
        self.messages.append((envelope.mail_from, list(envelope.rcpt_tos), envelope.content))
        return "250 queued"

    async def auth_CRAM__MD5(self, server, args):
        challenge = f"<{os.getpid()}.{time.time()}@peer.example.org>".encode()
        response = await server.challenge_auth(challenge)
        if response is MISSING:
            return AuthResult(success=False, handled=True)
        user, _, digest = response.rpartition(b" ")
        expected = hmac.new(PASSWORD, challenge, "md5").hexdigest().encode()
        ok = user == USER and hmac.compare_digest(digest, expected)
        if ok:
            self.logins.append("CRAM-MD5")
        return AuthResult(success=ok, handled=False)

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == USER and auth_data.password == PASSWORD
        if ok:
            self.logins.append(mechanism)
        return AuthResult(success=ok, handled=False)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(recorder, exclude):
    controller = Controller(recorder, hostname="127.0.0.1", port=free_port(), auth_require_tls=False,
                            authenticator=recorder.authenticator, auth_exclude_mechanism=exclude)
    controller.start()
    return controller


def check_message(name, recorder, mechanism):
    failures = []
    if recorder.logins.count(mechanism) < 1:
        failures.append(f"{name}: no {mechanism} login (logins: {recorder.logins})")
    if len(recorder.messages) != 1:
        failures.append(f"{name}: {len(recorder.messages)} messages accepted, expected 1")
        return failures
    sender, recipients, content = recorder.messages[0]
    if sender != "ann@example.org":
        failures.append(f"{name}: sender {sender!r}")
    if recipients != ["bob@example.org", "hidden@example.org"]:
        failures.append(f"{name}: recipients {recipients!r}")
    lines = content.split(b"\r\n")
    if any(line.lower().startswith(b"bcc:") for line in lines):
        failures.append(f"{name}: the Bcc header was transmitted")
    for expected in (b".", b".leading dot"):
        if expected not in lines:
            failures.append(f"{name}: line {expected!r} missing or still dot-stuffed")
    if b"Subject: " not in content or b"MIME-Version: 1.0" not in content:
        failures.append(f"{name}: header block incomplete")
    return failures


def main():
    program = sys.argv[1:]
    plain, cram = Recorder(), Recorder()
    servers = [start(plain, ["CRAM-MD5"]), start(cram, [])]
    try:
        env = dict(os.environ, QV_SMTP_PORT=str(servers[0].port), QV_SMTP_CRAM_PORT=str(servers[1].port))
        result = subprocess.run(program, env=env)
    finally:
        for server in servers:
            server.stop()
    failures = check_message("LOGIN server", plain, "LOGIN") + check_message("CRAM-MD5 server", cram, "CRAM-MD5")
    for failure in failures:
        print("smtp_peer:", failure)
    if result.returncode != 0:
        print("smtp_peer: the program failed with", result.returncode)
    return 1 if failures or result.returncode != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
