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
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qv_e2e  # noqa: E402
from flood_test import EMPTY_REQUEST, calling_bob, reflected  # noqa: E402

RATE = 20000
EMPTY_ANSWER = "ThereIs " + EMPTY_REQUEST[len("WhoIsThere "):]


def absent(lan, a):
    a.send(":absent")
    a.expect(r"^TRAY modify icon=2 ")


def owning_a_conference(lan, a):
    a.send(":conference")
    a.expect(r"^TRAY modify")


CASES = [
    ("WhoIsThere", EMPTY_REQUEST, None),
    ("ThereIs", EMPTY_ANSWER, None),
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


def main():
    qv_e2e.require_root()
    print("| forged kind | forged | bytes | answers to the victim | bytes | per forged byte |")
    print("|---|---|---|---|---|---|")
    for name, payload, setup in CASES:
        sent, forged, words = reflected(payload, setup, RATE, 1)
        got_bytes = sum(b for _, b, _, _ in words.values())
        answers = ", ".join("%d %s" % (w[0], k) for k, w in sorted(words.items()))
        print("| %s | %d | %d | %s | %d | %.4f |" % (name, sent, forged, answers or "-", got_bytes,
                                                     got_bytes / max(forged, 1)), flush=True)


if __name__ == "__main__":
    main()
