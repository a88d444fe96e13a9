"""A real SMTP server for the test suite (aiosmtpd) that records every
transaction it accepts. One process serves three listeners: plain (AUTH
offered, not required), STARTTLS required with AUTH, and TLS from the first
byte with AUTH.

Behaviour chosen by the addresses and the client's name, so that one server
serves every case:
  EHLO name "lockstep..."          no PIPELINING offered (otherwise it is)
  EHLO name "noauth..."            no AUTH offered
  RCPT local part "refuse..."      550 for that recipient
  RCPT local part "tempfail..."    451 for that recipient
  MAIL FROM local part "refused"   550 for the sender
  MAIL FROM local part "limitN"    452 for every recipient after the N-th
  MAIL FROM local part "rejectdata" / "deferdata"   554 / 451 after the data
  MAIL FROM local part "slowN"     the reply to the data N ms after it is recorded
  RCPT local part "deferN..."      451 for the first N times that address is given
  RCPT local part "dropdata..."    the first transaction that holds that address
                                   loses its connection after the data, unrecorded

Each accepted transaction becomes NNNNNN.json (envelope, peer, the data
parsed with Python's email module) beside NNNNNN.eml (the data as received),
written to a temporary name and renamed, so a reader never sees half a file.
"""

import argparse
import asyncio
import email
import email.policy
import hashlib
import itertools
import json
import logging
import os
import re
import signal
import ssl
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

logging.getLogger("mail.log").setLevel(logging.ERROR)
#AUTH over the TLS - from - the - start listener is wanted; aiosmtpd cannot tell.
warnings.filterwarnings("ignore", category=UserWarning)

LIMIT = re.compile(r"^limit(\d+)$")
SLOW = re.compile(r"^slow(\d+)$")
DEFER = re.compile(r"^defer(\d+)")


def local_part(address):
    return address.split("@", 1)[0].lower()


def raw_headers(data):
    head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
    lines = []
    for line in head.split("\r\n"):
        if line[:1] in (" ", "\t") and lines:
            lines[-1] += "\r\n" + line
        else:
            lines.append(line)
    return lines


def describe(data):
    message = email.message_from_bytes(data, policy=email.policy.default)
    out = {
        "headers": [[name, str(value)] for name, value in message.items()],
        "raw_headers": raw_headers(data),
        "texts": [],
        "attachments": [],
        "content_type": message.get_content_type(),
        "boundary": message.get_boundary(),
    }
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            payload = part.get_payload(decode=True) or b""
            out["attachments"].append({
                "filename": part.get_filename(),
                "name": part.get_param("name"),
                "content_type": part.get_content_type(),
                "encoding": part.get("Content-Transfer-Encoding", ""),
                "size": len(payload),
                "sha256": hashlib.sha256(payload).hexdigest(),
            })
        else:
            out["texts"].append({
                "content_type": part.get_content_type(),
                "charset": part.get_content_charset(),
                "encoding": part.get("Content-Transfer-Encoding", ""),
#The lines as a reader shows them : the wire's CR LF as line feeds.
                "text": part.get_content().replace("\r\n", "\n"),
            })
    return out


class Recorder:
    def __init__(self, folder, light):
        self.folder = folder
        self.light = light
        self.lock = threading.Lock()
        self.numbers = itertools.count(1)
        self.deferred = {}
        self.dropped = set()

    def limit_of(self, envelope):
        found = LIMIT.match(local_part(envelope.mail_from or ""))
        return int(found.group(1)) if found else None

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        name = hostname.lower()
        if name.startswith("noauth"):
            responses = [r for r in responses if not r[4:].startswith("AUTH")]
        if not name.startswith("lockstep"):
#aiosmtpd reads one command after the other, so it serves a
#pipelining client as it is.
            responses.insert(len(responses) - 1, "250-PIPELINING")
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if local_part(address) == "refused":
            return "550 5.7.1 Sender address rejected: not allowed here"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        part = local_part(address)
        if part.startswith("refuse"):
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        if part.startswith("tempfail"):
            return "451 4.3.0 <%s>: Temporary failure, try again later" % address
        deferred = DEFER.match(part)
        if deferred:
            times = self.deferred.get(part, 0)
            if times < int(deferred.group(1)):
                self.deferred[part] = times + 1
                return "451 4.7.1 <%s>: Greylisted, try again later" % address
        limit = self.limit_of(envelope)
        if limit is not None and len(envelope.rcpt_tos) >= limit:
            return "452 4.5.3 Too many recipients"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        sender = local_part(envelope.mail_from or "")
        if sender == "rejectdata":
            return "554 5.6.0 Message content rejected"
        if sender == "deferdata":
            return "451 4.3.2 Queue full, try again later"
        drop = [r for r in envelope.rcpt_tos
                if local_part(r).startswith("dropdata") and local_part(r) not in self.dropped]
        if drop:
            self.dropped.update(local_part(r) for r in drop)
            server.transport.close()
            return "421 4.4.2 Connection dropped"
        with self.lock:
            number = next(self.numbers)
        listener = getattr(server, "kestrom_listener", "")
        login = session.auth_data
        record = {
    "number" : number,
               "listener"
        : listener,
          "peer" : list(session.peer[:2]) if session.peer else[],
          "tls" : session.ssl is not None or listener == "tls",
          "login" : login.login.decode() if isinstance (login, LoginPassword) else "",
          "mail_from" : envelope.mail_from,
          "mail_options" : envelope.mail_options,
          "rcpt_tos" : envelope.rcpt_tos,
          "size" : len(envelope.content),
        }
        name = os.path.join(self.folder, "%06d" % number)
        if not self.light:
            with open(name + ".eml.tmp", "wb") as f:
                f.write(envelope.original_content)
            os.rename(name + ".eml.tmp", name + ".eml")
            record["message"] = describe(envelope.original_content)
        with open(name + ".json.tmp", "w") as f:
            json.dump(record, f)
        os.rename(name + ".json.tmp", name + ".json")
        slow = SLOW.match(sender)
        if slow:
            await asyncio.sleep(int(slow.group(1)) / 1000.0)
        return "250 2.0.0 OK: queued as %d" % number


class Listener(Controller):
    def __init__(self, name, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.kestrom_listener = name

    def factory(self):
        smtp = super().factory()
        smtp.kestrom_listener = self.kestrom_listener
        return smtp


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--plain", type=int, required=True)
    parser.add_argument("--starttls", type=int, default=0)
    parser.add_argument("--tls", type=int, default=0)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="sender")
    parser.add_argument("--password", default="s3cret-Pass")
    parser.add_argument("--light", action="store_true")
    args = parser.parse_args()

    def authenticator(server, session, envelope, mechanism, data):
        ok = (isinstance(data, LoginPassword) and data.login.decode() == args.user
              and data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False, auth_data=data if ok else None)

    recorder = Recorder(args.folder, args.light)
    common = dict(hostname="127.0.0.1", server_hostname="localhost", data_size_limit=None,
                  authenticator=authenticator)
    listeners = [Listener("plain", recorder, port=args.plain, auth_require_tls=False, **common)]
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        if args.starttls:
            listeners.append(Listener("starttls", recorder, port=args.starttls,
                                      tls_context=context, require_starttls=True,
                                      auth_required=True, **common))
        if args.tls:
#The connection is TLS from its first byte, which aiosmtpd does
#not count as TLS for its AUTH rule.
            listeners.append(Listener("tls", recorder, port=args.tls, ssl_context=context,
                                      auth_required=True, auth_require_tls=False, **common))
    for listener in listeners:
        listener.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    while not stop.wait(0.5):
        pass
    for listener in listeners:
        listener.stop()


if __name__ == "__main__":
    main()
