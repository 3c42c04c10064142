#!/usr/bin/python3
# A mail server on 127.0.0.1 for the tests: aiosmtpd, with a user and password
# when given. Prints "PORT <n>" once it listens and runs until its standard input
# closes. Each mail it takes becomes, in OUT, NNN.eml (as received), NNN.att (the
# attachment's bytes) and, last, NNN.json (envelope, decoded headers, body and
# attachment name), so a test waits for the .json.
import argparse
import email
import email.policy
import json
import os
import socket
import sys
import logging
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def write(path, data):
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.rename(path + ".tmp", path)


class Keeper:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.out, "%03d" % self.count)
        raw = envelope.original_content or envelope.content
        write(base + ".eml", raw)
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        body = msg.get_body(preferencelist=("plain",))
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]),
            "bcc": msg.get_all("Bcc") or [],
            "header_names": list(msg.keys()),
            "body": body.get_content() if body else "",
            "attachment_name": "",
            "attachment_type": "",
        }
        for part in msg.iter_attachments():
            info["attachment_name"] = part.get_filename() or ""
            info["attachment_type"] = part.get_content_type()
            write(base + ".att", part.get_payload(decode=True))
        write(base + ".json", json.dumps(info).encode())
        return "250 2.0.0 kept"


def main():
    warnings.simplefilter("ignore")
    logging.disable(logging.CRITICAL)
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--user")
    p.add_argument("--password")
    a = p.parse_args()

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.user
              and auth_data.password.decode() == a.password)
        return AuthResult(success=ok, handled=False)

    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    kwargs = {}
    if a.user:
        kwargs = dict(authenticator=authenticate, auth_required=True, auth_require_tls=False)
    c = Controller(Keeper(a.out), hostname="127.0.0.1", port=port, **kwargs)
    c.start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()
    c.stop()


main()
