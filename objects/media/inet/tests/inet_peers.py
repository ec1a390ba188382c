#!/usr/bin/env python3
"""Runs a test program beside loopback peers for the internet classes and
tells it where they listen through the environment:

  QV_TEST_DNS_PORT     a DNS server over TCP on 127.0.0.1 with canned answers,
                       malformed ones among them
  QV_TEST_DNS53_HOST   the same server on port 53 of a loopback address (only
                       when this user may bind port 53)
  QV_TEST_DNSMASQ_PORT a real name server, dnsmasq (Debian's dnsmasq-base), on
                       127.0.0.1 with MX and CNAME records (only when dnsmasq
                       is installed)
  QV_TEST_DNSMASQ53_HOST  dnsmasq on port 53 of a loopback address of its own
                       (only when this user may bind port 53)
  QV_TEST_HTTP_PORT    an HTTP server on 127.0.0.1 serving QV_TEST_HTTP_ROOT
  QV_TEST_FTP_PORT     an FTP server on 127.0.0.1 (user "qv", password
                       "secret") over QV_TEST_FTP_ROOT (only with pyftpdlib)

The roots are fresh temporary folders with fixed files and times, removed
at the end.

Usage: inet_peers.py TIMEOUT_SECONDS COMMAND [ARGS...]
Nothing here reaches beyond the machine; every wait has a time-out.
"""
import http.server
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

FIXED_TIME = 1000000000  # 2001-09-09 01:46:40 UTC


def fixture_bytes(size):
    return bytes((i * 7 + 3) % 256 for i in range(size))


def make_root(base, files, folders=()):
    for folder in folders:
        os.makedirs(os.path.join(base, folder))
    for name, data in files.items():
        path = os.path.join(base, name)
        with open(path, "wb") as out:
            out.write(data)
        os.utime(path, (FIXED_TIME, FIXED_TIME))
    return base


def name_bytes(name):
    out = b""
    for label in name.split("."):
        out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def record(rtype, data):
    # Named by a pointer to the question's name at offset 12.
    return struct.pack(">HHHIH", 0xC00C, rtype, 1, 300, len(data)) + data


def mx(pref, exchange):
    return record(15, struct.pack(">H", pref) + exchange)


def answer(query, records):
    qd = query[12:]
    header = query[:2] + struct.pack(">HHHHH", 0x8180, 1, len(records), 0, 0)
    return header + qd + b"".join(records)


def question_name(query):
    at, labels = 12, []
    while at < len(query) and query[at]:
        size = query[at]
        labels.append(query[at + 1:at + 1 + size].decode())
        at += 1 + size
    return ".".join(labels)


def reply_for(query):
    """The reply bytes (without the length prefix) or None to hang up."""
    name = question_name(query)
    if name == "mail.test":
        return answer(query, [mx(10, name_bytes("mx1") [:-1] + b"\xC0\x0C"), mx(20, name_bytes("backup.example.org"))])
    if name == "cname.test":
        return answer(query, [record(5, name_bytes("www") [:-1] + b"\xC0\x0C"), mx(5, name_bytes("mx.cname.test"))])
    if name == "loop.test":  # an exchange name that points at itself
        first = answer(query, [])
        at = len(first) + 12 + 2
        return answer(query, [mx(1, struct.pack(">H", 0xC000 | at))])
    if name == "none.test":
        return answer(query, [])
    return None


def serve_client(conn):
    with conn:
        conn.settimeout(10)
        try:
            size = struct.unpack(">H", recv_exact(conn, 2))[0]
            query = recv_exact(conn, size)
            if question_name(query) == "short.test":  # promises more than it sends
                conn.sendall(struct.pack(">H", 100) + query[:10])
                return
            reply = reply_for(query)
            if reply is not None:
                conn.sendall(struct.pack(">H", len(reply)) + reply)
        except (OSError, struct.error):
            pass


def recv_exact(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise OSError("closed")
        data += chunk
    return data


def start_dns(host, port):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((host, port))
    server.listen(8)

    def loop():
        while True:
            try:
                conn, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=serve_client, args=(conn,), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return server


DNSMASQ = "/usr/sbin/dnsmasq"
# Records dnsmasq answers from its command line: mail.test has two
# exchangers, cname.test is an alias whose target has one, alias.test is an
# alias of mail.test.
DNSMASQ_RECORDS = ["--mx-host=mail.test,mx1.mail.test,10", "--mx-host=mail.test,backup.example.org,20",
                   "--mx-host=target.test,mx.target.test,5", "--cname=cname.test,target.test",
                   "--cname=alias.test,mail.test"]


def start_dnsmasq(host, port):
    """dnsmasq in the foreground on host:port with no configuration file, no
    upstream servers and no hosts file; None when it cannot listen there."""
    process = subprocess.Popen(
        [DNSMASQ, "--keep-in-foreground", "--conf-file=/dev/null", "--port=%d" % port, "--listen-address=" + host,
         "--bind-interfaces", "--no-resolv", "--no-hosts", "--pid-file=", "--log-facility=/dev/null"]
        + DNSMASQ_RECORDS, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and process.poll() is None:
        try:
            socket.create_connection((host, port), timeout=1).close()
            return process
        except OSError:
            time.sleep(0.05)
    if process.poll() is None:
        process.kill()
    process.wait()
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class HttpHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/nolength":  # the body ends when the connection closes
            self.close_connection = True
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.end_headers()
            self.wfile.write(b"no length given")
            return
        if self.path == "/header":
            body = b"header"
            self.send_response(200)
            self.send_header("X-Quorvan-Long-Header-Name", "a value past twenty bytes")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


def start_http(root):
    handler = lambda *args, **kwargs: HttpHandler(*args, directory=root, **kwargs)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def start_ftp(root):
    try:
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer
    except ImportError:
        return None
    import logging
    quiet = logging.getLogger("pyftpdlib")  # a handler of its own keeps the server from adding one
    quiet.addHandler(logging.NullHandler())
    quiet.propagate = False
    authorizer = DummyAuthorizer()
    authorizer.add_user("qv", "secret", root, perm="elradfmwMT")
    handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "timeout": 60})
    server = FTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.5}, daemon=True).start()
    return server.address[1]


def main():
    timeout = float(sys.argv[1])
    command = sys.argv[2:]
    env = dict(os.environ)
    dns = start_dns("127.0.0.1", 0)
    env["QV_TEST_DNS_PORT"] = str(dns.getsockname()[1])
    for _ in range(5):
        host = "127.53.%d.%d" % (random.randint(1, 254), random.randint(1, 254))
        try:
            start_dns(host, 53)
            env["QV_TEST_DNS53_HOST"] = host
            break
        except OSError:
            continue
    dnsmasqs = []
    if os.path.exists(DNSMASQ):
        for _ in range(5):
            port = free_port()
            process = start_dnsmasq("127.0.0.1", port)
            if process:
                dnsmasqs.append(process)
                env["QV_TEST_DNSMASQ_PORT"] = str(port)
                break
        for _ in range(5):
            host = "127.53.%d.%d" % (random.randint(1, 254), random.randint(1, 254))
            if host == env.get("QV_TEST_DNS53_HOST"):
                continue
            process = start_dnsmasq(host, 53)
            if process:
                dnsmasqs.append(process)
                env["QV_TEST_DNSMASQ53_HOST"] = host
                break
    scratch = tempfile.mkdtemp(prefix="qv-inet-peers-")
    try:
        http_root = make_root(os.path.join(scratch, "http"), {"blob.bin": fixture_bytes(1300)}, [""])
        env["QV_TEST_HTTP_ROOT"] = http_root
        env["QV_TEST_HTTP_PORT"] = str(start_http(http_root))
        ftp_root = make_root(os.path.join(scratch, "ftp"),
                             {"big.bin": fixture_bytes(1500), "empty.txt": b"", "hello.txt": b"hello ftp\n",
                              "sub/inner.txt": b"inner"}, ["", "sub"])
        ftp_port = start_ftp(ftp_root)
        if ftp_port:
            env["QV_TEST_FTP_ROOT"] = ftp_root
            env["QV_TEST_FTP_PORT"] = str(ftp_port)
        return subprocess.run(command, env=env, timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        print("inet_peers: the test did not end within %g s" % timeout, file=sys.stderr)
        return 1
    finally:
        for process in dnsmasqs:
            process.terminate()
            process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
