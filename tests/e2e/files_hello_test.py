"""The extension hello between whole programs: two copies of ours mark each
other as such, and a peer that speaks only the common protocol (a script
of its own here, sharing no code with the program) gets exactly one
datagram it does not know per time we meet it, and nothing else new."""
import json
import re
import subprocess
import sys

import qv_e2e
from qv_e2e import Lan

# Words of the common protocol; whatever else arrives is new to such a peer.
KNOWN = [b"WhoIsThere", b"ThereIs", b"Call", b"Answer", b"Busy", b"StopCall", b"Exit",
         b"Message", b"ChatMessage", b"ReceiveMessage", b"CreateSpeaker", b"DeleteSpeaker",
         b"AddListener", b"RemoveListener", b"IamAbsent", b"IamComeBack", b"CreateConference",
         b"AddUserToConference", b"RemoveUserFromConference", b"DisposeConference", b"Rename"]

# A peer of the common protocol only: it announces itself, talks a little,
# leaves and comes back, and records every datagram the program sends it.
# A message and its receipt close each step: the program answers in order,
# so whatever a step drew has arrived when the receipt does.
PLAIN_PEER = r"""
import json, socket, sys
target = sys.argv[1]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.bind(("0.0.0.0", 2000))
s.settimeout(30)
def discovery(word):
    return (word + b" plain\0box\0plain\0" + b"0" * 32 + b"\0" +
            bytes([255, 6, 1, 2, 1, 0, 0, 4]) + b" ")
got = []
def step(name, datagrams, mark):
    for d in datagrams:
        s.sendto(d, (target, 2000))
    s.sendto(b"Message plain:" + mark, (target, 2000))
    while True:
        data, (host, _) = s.recvfrom(4096)
        if host != target:
            continue
        if data.startswith(b"ReceiveMessage"):
            break
        got.append([name, data.hex()])
step("meet", [discovery(b"WhoIsThere")], b"one")
step("talk", [discovery(b"WhoIsThere"), discovery(b"ThereIs"), b"IamAbsent box",
              b"IamComeBack box", b"Rename plain"], b"two")
step("again", [b"Exit plain", discovery(b"WhoIsThere")], b"three")
print(json.dumps(got))
"""


def new_words(records, step):
    out = []
    for name, hexed in records:
        data = bytes.fromhex(hexed)
        if name == step and not any(data.startswith(w) for w in KNOWN):
            out.append(data)
    return out


def plain_peer_sees_one_hello_per_meeting():
    with Lan("plain") as lan:
        a = lan.peer("alice")
        plain = lan.peer("plain", start=False)
        out = subprocess.run(["ip", "netns", "exec", plain.ns, sys.executable, "-c", PLAIN_PEER,
                              a.ip], stdout=subprocess.PIPE, timeout=120, check=True)
        records = json.loads(out.stdout)
        for step, count in (("meet", 1), ("talk", 0), ("again", 1)):
            new = new_words(records, step)
            assert len(new) == count, (step, new)
            for data in new:
                m = re.fullmatch(rb"QvHello 1 ask (\d+) ([0-9a-f]{64}) ([0-9a-f]{16})", data)
                assert m, data
                print("%s: %r (%d bytes)" % (step, data, len(data)))
        # Every byte of what the program sends the plain peer otherwise is as
        # before: no other datagram carries the word or its fields.
        assert all(b"QvHello" not in bytes.fromhex(h)[1:] for _, h in records)
        a.expect(r"^ROW\+ %s .* plain$" % re.escape(plain.ip))
        a.send(":users")
        a.expect(r"^USERS \d+ known=\d+$")
        assert not any(l and l.startswith("QUORVANE %s " % plain.ip) for l in a.lines), a.lines


def two_copies_mark_each_other():
    with Lan("marks") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob")
        a.expect(r"^QUORVANE %s bob$" % re.escape(b.ip))
        b.expect(r"^QUORVANE %s alice$" % re.escape(a.ip))
        # A copy killed outright and started again is still one of ours.
        b.restart()
        b.expect(r"^QUORVANE %s alice$" % re.escape(a.ip))


if __name__ == "__main__":
    qv_e2e.main([plain_peer_sees_one_hello_per_meeting, two_copies_mark_each_other])
