"""Bytes sent per forged byte, for every command word under a flood.

A flooder forges 20,000 datagrams of one kind in a second, all in the name
of carol, a third host on the LAN; carol counts every byte that alice sends
her (answers and broadcasts) on port 2000. Each kind is forged in the
smallest form that alice still takes, in the state in which it draws an
answer. Needs root; every copy runs in a network namespace of its own.

    python3 tests/e2e/reflection_measure.py            # the build's program
    QV_BINARY=/path/to/Quorvane python3 ...             # another one
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qv_e2e  # noqa: E402
from qv_e2e import Lan  # noqa: E402

FLOOD = os.environ.get("QV_FLOOD", "build/tests/qv_flood")
RATE = 20000
NINE = "\\xff\\x06\\x01\\x02\\x01\\x00\\x00\\x00 "  # state, OS and version bytes
EMPTY_TEXTS = "\\0\\0\\0" + "0" * 32 + "\\0"


def calling_bob(lan, a):
    b = lan.peer("bob")
    a.expect(r"^ROW\+ %s " % b.ip)
    a.send(":talk bob")
    a.expect(r"^STATUS Call bob ")


def absent(lan, a):
    a.send(":absent")
    a.expect(r"^TRAY modify icon=2 ")


def owning_a_conference(lan, a):
    a.send(":conference")
    a.expect(r"^TRAY modify")


CASES = [
    ("WhoIsThere", "WhoIsThere " + EMPTY_TEXTS + NINE, None),
    ("ThereIs", "ThereIs " + EMPTY_TEXTS + NINE, None),
    ("Call (idle)", "Call x\\0\\x01", None),
    ("Call (calling)", "Call x\\0\\x01", calling_bob),
    ("Call (absent)", "Call x\\0\\x01", absent),
    ("Answer", "Answer \\x01", None),
    ("Busy", "Busy", None),
    ("StopCall", "StopCall", None),
    ("Exit", "Exit", None),
    ("Message", "Message", None),
    ("ChatMessage", "ChatMessage", None),
    ("ReceiveMessage", "ReceiveMessage", None),
    ("CreateSpeaker", "CreateSpeaker x\\0\\x01", None),
    ("DeleteSpeaker", "DeleteSpeaker", None),
    ("AddListener", "AddListener", None),
    ("RemoveListener", "RemoveListener", None),
    ("IamAbsent", "IamAbsent", None),
    ("IamComeBack", "IamComeBack", None),
    ("CreateConference", "CreateConference 10.99.0.3 None 1 0", None),
    ("AddUserToConference (idle)", "AddUserToConference 10.99.0.3 0", None),
    ("AddUserToConference (owner)", "AddUserToConference 10.99.0.3 0", owning_a_conference),
    ("RemoveUserFromConference", "RemoveUserFromConference 10.99.0.3 0 0", None),
    ("DisposeConference", "DisposeConference 10.99.0.3 0", None),
    ("Rename", "Rename", None),
]


def ns_tool(ns, *args):
    return subprocess.run(["ip", "netns", "exec", ns, FLOOD] + [str(a) for a in args],
                          capture_output=True, text=True, timeout=120).stdout


def measure(name, payload, setup):
    with Lan("refl") as lan:
        a = lan.peer("alice")
        flooder = lan.peer("flooder", start=False)
        carol = lan.peer("carol", start=False)
        if setup:
            setup(lan, a)
        listener = subprocess.Popen(["ip", "netns", "exec", carol.ns, FLOOD, "listen", "--from",
                                     a.ip, "--seconds", "6"], stdout=subprocess.PIPE, text=True)
        assert listener.stdout.readline().strip() == "HEARD listening"
        out = ns_tool(flooder.ns, "flood", "--to", a.ip, "--payload", payload, "--spoof",
                      carol.ip, "--spoof-count", 1, "--rate", RATE, "--seconds", 1)
        m = re.search(r"sent=(\d+) .* bytes=(\d+)", out)
        sent, forged = int(m.group(1)), int(m.group(2))
        heard = listener.communicate(timeout=60)[0]
        got = got_bytes = 0
        words = []
        for h in re.finditer(r"HEARD word=(\S*) count=(\d+) bytes=(\d+)", heard):
            words.append("%s %s" % (h.group(2), h.group(1)))
            got += int(h.group(2))
            got_bytes += int(h.group(3))
        return sent, forged, got, got_bytes, words


def main():
    qv_e2e.require_root()
    print("| forged kind | forged | bytes | answers to the victim | bytes | per forged byte |")
    print("|---|---|---|---|---|---|")
    for name, payload, setup in CASES:
        sent, forged, got, got_bytes, words = measure(name, payload, setup)
        print("| %s | %d | %d | %s | %d | %.4f |" % (name, sent, forged, ", ".join(words) or "-",
                                                     got_bytes, got_bytes / max(forged, 1)),
              flush=True)


if __name__ == "__main__":
    main()
