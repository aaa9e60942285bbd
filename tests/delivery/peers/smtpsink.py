#!/usr/bin/python3
"""An SMTP server for the mail delivery tests (aiosmtpd on 127.0.0.1, port chosen by the system).

Every accepted mail is written as one JSON line: envelope sender and recipients, the decoded
subject, the raw header block and the decoded body as latin-1 text (so Windows-1252 bytes come back
unchanged). --reject N answers the N-th mail (1-based) with a permanent error instead; --refuse-rcpt
ADDRESS refuses that recipient at RCPT time.
"""
import argparse
import asyncio
import email
import email.header
import email.policy
import json
import os
import sys

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, log_path, reject, refuse_rcpt):
        self.log_path = log_path
        self.reject = set(reject)
        self.refuse_rcpt = set(a.lower() for a in refuse_rcpt)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse_rcpt:
            return "550 5.1.1 <%s>: recipient refused by the test" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.count in self.reject:
            return "554 5.7.1 rejected by the test"
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.compat32)
        parts = email.header.decode_header(msg.get("Subject", ""))
        subject = b"".join(p if isinstance(p, bytes) else p.encode("latin-1") for p, _ in parts)
        head = raw.split(b"\r\n\r\n", 1)[0]
        entry = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": msg.get("From", ""),
            "to": msg.get("To", ""),
            "subject": subject.decode("latin-1"),
            "content_type": msg.get("Content-Type", ""),
            "headers": head.decode("latin-1"),
            "body": (msg.get_payload(decode=True) or b"").decode("latin-1"),
        }
        with open(self.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")
        return "250 2.0.0 accepted"


async def serve(args):
    sink = Sink(args.log, args.reject, args.refuse_rcpt)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(sink, hostname="sink.test"), "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    open(args.log, "a").close()
    tmp = args.ready + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, args.ready)
    async with server:
        await server.serve_forever()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ready", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--reject", type=int, action="append", default=[])
    ap.add_argument("--refuse-rcpt", action="append", default=[])
    args = ap.parse_args()
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
