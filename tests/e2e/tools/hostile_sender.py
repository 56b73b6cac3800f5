#!/usr/bin/env python3
"""A sender that breaks every rule of the transfer service, written apart
from the program (Python's own TLS, openssl for its key), to be run inside a
network namespace of its own.

    hostile_sender.py hello TARGET KEYDIR [--announce FP]
        leaves and announces itself as mallory@evilbox, takes the target's hello and
        answers it with its key's fingerprint (or FP); prints JSON
        {"port": N, "key": HEX}
    hostile_sender.py offer TARGET PORT KEYDIR EXPECTKEY PLAN.json
        runs the plan: a list of connections, each {"files": [[name, size]],
        "data": [bytes per file, hex], "digest": "right"|"wrong",
        "hold": bool}; prints one JSON result per connection, then (when
        any connection holds) waits for a line on stdin before it closes.
"""
import hashlib
import json
import os
import socket
import ssl
import struct
import subprocess
import sys

OFFER, ACCEPT, DECLINE, DATA, FILEEND, DONE, FAIL = range(1, 8)


def key_files(keydir):
    key, cert = os.path.join(keydir, "key.pem"), os.path.join(keydir, "cert.pem")
    if not os.path.exists(cert):
        os.makedirs(keydir, exist_ok=True)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ed25519", "-keyout", key, "-out",
                        cert, "-nodes", "-subj", "/CN=mallory", "-days", "2"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key, cert


def fingerprint(cert):
    pub = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"], check=True,
                         capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "DER"], input=pub,
                         check=True, capture_output=True).stdout
    return hashlib.sha256(der).hexdigest()


def hello(target, keydir, announce=None):
    _, cert = key_files(keydir)
    fp = announce or fingerprint(cert)
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("0.0.0.0", 2000))
    s.settimeout(30)
    # Gone and back: the target takes us in anew and asks again.
    s.sendto(b"Exit mallory", (target, 2000))
    s.sendto(b"WhoIsThere mallory\0evilbox\0mallory\0" + b"0" * 32 + b"\0" +
             bytes([255, 6, 1, 2, 1, 0, 0, 4]) + b" ", (target, 2000))
    while True:
        data, (host, _) = s.recvfrom(4096)
        if host == target and data.startswith(b"QvHello 1 ask "):
            _, _, _, port, key, _ = data.split(b" ")
            break
    s.sendto(b"QvHello 1 answer 4444 " + fp.encode() + b" " + os.urandom(8).hex().encode(),
             (target, 2000))
    print(json.dumps({"port": int(port), "key": key.decode()}))


def frame(kind, body=b""):
    return struct.pack(">IB", len(body) + 1, kind) + body


def read_frame(tls):
    head = b""
    while len(head) < 5:
        more = tls.recv(5 - len(head))
        if not more:
            return None, b""
        head += more
    length, kind = struct.unpack(">IB", head)
    body = b""
    while len(body) < length - 1:
        more = tls.recv(length - 1 - len(body))
        if not more:
            return None, b""
        body += more
    return kind, body


def connect(target, port, keydir, expect):
    key, cert = key_files(keydir)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_3
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    ctx.load_cert_chain(cert, key)
    raw = socket.create_connection((target, port), timeout=30)
    try:
        tls = ctx.wrap_socket(raw)
        # TLS 1.3 may report a refused client only on the first read.
        peer = tls.getpeercert(binary_form=True)
    except (ssl.SSLError, OSError):
        return None
    pub = subprocess.run(["openssl", "x509", "-inform", "DER", "-pubkey", "-noout"], input=peer,
                         check=True, capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "DER"], input=pub,
                         check=True, capture_output=True).stdout
    assert hashlib.sha256(der).hexdigest() == expect, "the service shows another key"
    return tls


def run_connection(tls, plan):
    body = struct.pack(">H", len(plan["files"]))
    for name, size in plan["files"]:
        raw = name.encode("utf-8")
        body += struct.pack(">H", len(raw)) + raw + struct.pack(">QQ", size, 1)
    try:
        tls.sendall(frame(OFFER, body))
        if plan.get("hold"):
            return "sent"
        kind, body = read_frame(tls)
    except (ssl.SSLError, OSError):
        return "closed"
    if kind is None:
        return "closed"
    if kind == FAIL:
        return "fail:" + body.decode("utf-8", "replace")
    if kind == DECLINE:
        return "declined"
    for data_hex in plan.get("data", []):
        data = bytes.fromhex(data_hex)
        try:
            for i in range(0, max(len(data), 1), 65536):
                if data[i:i + 65536]:
                    tls.sendall(frame(DATA, data[i:i + 65536]))
            digest = hashlib.sha256(data).digest()
            if plan.get("digest") == "wrong":
                digest = bytes(32)
            tls.sendall(frame(FILEEND, digest))
        except (ssl.SSLError, OSError):
            break
    try:
        kind, body = read_frame(tls)
    except (ssl.SSLError, OSError):
        return "closed"
    if kind == FAIL:
        return "fail:" + body.decode("utf-8", "replace")
    return {DONE: "done", None: "closed"}.get(kind, "kind%d" % kind)


def offer(target, port, keydir, expect, plan_file):
    with open(plan_file) as f:
        plans = json.load(f)
    held, results = [], []
    for plan in plans:
        tls = connect(target, int(port), keydir, expect)
        if tls is None:
            results.append("closed")
            continue
        results.append(run_connection(tls, plan))
        if plan.get("hold"):
            held.append(tls)
    print(json.dumps(results), flush=True)
    if held:
        sys.stdin.readline()


if __name__ == "__main__":
    if sys.argv[1] == "hello":
        hello(sys.argv[2], sys.argv[3], sys.argv[5] if len(sys.argv) > 5 else None)
    else:
        offer(*sys.argv[2:7])
