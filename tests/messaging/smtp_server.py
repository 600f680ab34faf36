#!/usr/bin/python3
"""Loopback SMTP server for the messaging tests.

Checks AUTH against one user and password (or, as a relay, takes mail without it), offers STARTTLS
or speaks TLS from the first byte when asked, and writes each message received to the output folder
as N.eml (the bytes received) and N.json (envelope, session and the message as Python's own mail
parser reads it). Every AUTH command a client sends is noted in auth.jsonl (its mechanism and
whether the connection was encrypted), whatever becomes of it. Prints "READY <port>" once it
listens; stops on SIGTERM.
"""
import argparse
import email
import email.policy
import json
import os
import signal
import socket
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def free_port(host):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        body_part = msg.get_body(preferencelist=("plain",)) or msg
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "authenticated": bool(session.authenticated),
            "login": session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None,
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "headers": {k: str(v) for k, v in msg.items()},
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "transfer_encoding": msg.get("Content-Transfer-Encoding"),
            "body": body_part.get_content(),
        }
        with self.lock:
            self.count += 1
            stem = os.path.join(self.folder, str(self.count))
        with open(stem + ".eml", "wb") as f:
            f.write(raw)
        with open(stem + ".json.part", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(stem + ".json.part", stem + ".json")
        return "250 Message accepted"

    def note_auth(self, mechanism, tls):
        # The credentials themselves are never written down.
        with self.lock, open(os.path.join(self.folder, "auth.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps({"mechanism": mechanism, "tls": tls}) + "\n")


class NotingSMTP(SMTP):
    async def smtp_AUTH(self, arg):
        # By the time this command arrives the client has decided to authenticate: with PLAIN the
        # password is already in `arg`.
        mechanism = arg.split()[0] if arg else ""
        self.event_handler.note_auth(mechanism, self.transport.get_extra_info("ssl_object") is not None)
        return await super().smtp_AUTH(arg)


class NotingController(Controller):
    def factory(self):
        return NotingSMTP(self.handler, **self.SMTP_kwargs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--out", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--relay", action="store_true", help="mail is taken without AUTH")
    args = parser.parse_args()
    # The password comes through the environment, not the command line other users can read.
    password = os.environ["PRAXO_TEST_SMTP_PASSWORD"].encode()
    user = args.user.encode()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == user and auth_data.password == password
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    context = None
    if args.tls != "none":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    port = args.port or free_port(args.host)
    kwargs = dict(
        hostname=args.host,
        port=port,
        authenticator=authenticator,
        auth_required=not args.relay,
        # With STARTTLS on offer the password is accepted only once the session is encrypted.
        auth_require_tls=args.tls == "starttls",
    )
    if args.tls == "starttls":
        kwargs["tls_context"] = context
    elif args.tls == "implicit":
        kwargs["ssl_context"] = context
    controller = NotingController(Recorder(args.out), **kwargs)
    controller.start()

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    print(f"READY {port}", flush=True)
    done.wait()
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
