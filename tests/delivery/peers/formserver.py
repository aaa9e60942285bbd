#!/usr/bin/python3
"""A small form-handling web server for the delivery tests, and every way a gateway can go wrong.

The path (query ignored) chooses the behaviour; every request is logged as one JSON line (method,
raw path, headers, body as latin-1 text) before it is answered. Listens on 127.0.0.1, port chosen by
the system; the port is written to the ready file once the server accepts connections.
"""
import argparse
import base64
import json
import os
import socket
import ssl
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SUCCESS = b"ok-sent"
# The credentials the authenticated routes accept.
TOKEN = "t0k3n-segreto"
BASIC = "utente:s3greta"
HOLD_SECONDS = 40  # every stalling behaviour gives up after this, so nothing outlives a test run
BIG_BYTES = 100 * 1000 * 1000

log_lock = threading.Lock()
flaky_counts = {}  # requests seen so far by each /flaky-... route


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "formserver"

    def log_message(self, fmt, *args):
        pass

    def record(self, **extra):
        entry = {"method": self.command, "path": self.path, "client_port": self.client_address[1],
                 "headers": {k.lower(): v for k, v in self.headers.items()}}
        entry.update(extra)
        with log_lock, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def do_GET(self):
        self.handle_any(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.handle_any(self.rfile.read(length))

    def head(self, code=200, length=None, extra=()):
        self.send_response(code)
        self.send_header("Content-Type", "text/html")
        for k, v in extra:
            self.send_header(k, v)
        if length is None:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.flush()

    def reset(self):
        # Part of a reply first: a connection that dies before any byte is one a client may
        # quietly open again and resend on.
        self.head()
        self.wfile.write(b"partial line\n")
        self.wfile.flush()
        # SO_LINGER 0: close sends RST instead of FIN.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def reply(self, body, code=200, extra=()):
        self.head(code, len(body), extra)
        self.wfile.write(body)

    def handle_any(self, body):
        self.record(body=body.decode("latin-1"))
        route = self.path.split("?", 1)[0]
        if route == "/ok":
            self.reply(b"<html>\nstato: " + SUCCESS + b"\n</html>")
        elif route == "/ok-crlf":
            self.reply(b"first\r\nstato: " + SUCCESS + b"\r\n")
        elif route in ("/p1", "/p3"):
            self.reply(b"stato: " + SUCCESS + b"\n")
        elif route == "/none" or route == "/p2":
            self.reply(b"<html>\nerrore: credenziali errate\n</html>\n")
        elif route == "/empty":
            self.reply(b"")
        elif route == "/ok10":
            # The success text on line 10, then the gateway stalls: a reader that stops at the
            # success text is done at once, one that reads on hangs.
            self.head()
            for i in range(1, 10):
                self.wfile.write(b"riga %d\n" % i)
            self.wfile.write(b"riga 10 " + SUCCESS + b"\n")
            self.wfile.flush()
            time.sleep(HOLD_SECONDS)
            self.wfile.write(b"riga 11\n")
        elif route.startswith("/flaky-"):
            # /flaky-2-3: the 2nd and 3rd requests to this route are reset, every other succeeds.
            with log_lock:
                flaky_counts[route] = flaky_counts.get(route, 0) + 1
                number = flaky_counts[route]
            if str(number) in route[len("/flaky-"):].split("-"):
                self.reset()
            else:
                self.reply(b"stato: " + SUCCESS + b"\n")
        elif route == "/reset":
            self.reset()
        elif route == "/silent":
            self.head()
            time.sleep(HOLD_SECONDS)
        elif route == "/slow":
            # The success line one byte at a time, one byte every "every" milliseconds.
            query = dict(kv.split("=", 1) for kv in self.path.partition("?")[2].split("&") if "=" in kv)
            every = int(query.get("every", "1000")) / 1000.0
            self.head()
            deadline = time.monotonic() + HOLD_SECONDS
            for byte in SUCCESS + b"\n":
                if time.monotonic() > deadline:
                    break
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
                time.sleep(every)
        elif route == "/big":
            self.head(length=BIG_BYTES)
            first = SUCCESS + b"\n"
            chunk = (b"x" * 99 + b"\n") * 1000
            sent = 0
            try:
                self.wfile.write(first)
                sent += len(first)
                while sent + len(chunk) <= BIG_BYTES:
                    self.wfile.write(chunk)
                    sent += len(chunk)
                self.wfile.write(b"y" * (BIG_BYTES - sent))
                sent = BIG_BYTES
            except OSError:
                self.close_connection = True
            self.record(bytes_sent=sent)
        elif route == "/drip":
            # Four bytes a second and never the success text, until the hold ends: fast enough for
            # any low-speed limit, so only a bound on the whole exchange ends it.
            self.head()
            deadline = time.monotonic() + HOLD_SECONDS
            try:
                while time.monotonic() < deadline:
                    self.wfile.write(b".")
                    self.wfile.flush()
                    time.sleep(0.25)
            except OSError:
                self.close_connection = True
        elif route.startswith("/status-"):
            # The success text with the status of the path: an error page that echoes the form.
            self.reply(b"<html>\nstato: " + SUCCESS + b"\n</html>", int(route[len("/status-"):]))
        elif route == "/api/sms":
            # A JSON gateway with a bearer token: 401 without the right one, 400 for a body that is
            # not one JSON object, 201 with the state in a member otherwise.
            if self.headers.get("Authorization") != "Bearer " + TOKEN:
                self.reply(b'{"error":"unauthorized"}', 401, [("WWW-Authenticate", "Bearer")])
                return
            try:
                doc = json.loads(body.decode("utf-8"))
                assert isinstance(doc, dict)
            except Exception:
                self.reply(b'{"error":"bad json"}', 400)
                return
            if self.headers.get("Content-Type") != "application/json":
                self.reply(b'{"error":"content type"}', 415)
                return
            self.reply(b'{"data":{"status":"queued","id":7}}', 201)
        elif route == "/api/pending":
            # Accepted, but the member says something else than what is asked for.
            self.reply(b'{"data":{"status":"rejected"}}', 200)
        elif route == "/basic":
            # A form behind HTTP Basic authentication.
            expected = "Basic " + base64.b64encode(BASIC.encode()).decode()
            if self.headers.get("Authorization") != expected:
                self.reply(b"Unauthorized", 401, [("WWW-Authenticate", 'Basic realm="sms"')])
                return
            self.reply(b"<html>\nstato: " + SUCCESS + b"\n</html>")
        elif route == "/loop":
            self.reply(b"", 302, [("Location", "/loop")])
        elif route == "/redirect-ok":
            self.reply(b"", 302, [("Location", "/ok")])
        else:
            self.reply(b"Unknown request.", 404)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ready", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.log_path = args.log
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    open(args.log, "a").close()
    tmp = args.ready + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.ready)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
