"""A conference of an owner and five members between whole programs on
virtual sound cards, with its password, refusals, a leave and the end."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from voice_peers import *  # noqa: E402,F401,F403
from voice_peers import qv_e2e, va  # noqa: E402

QUALITY = r" 8,000kHz;8 bit;mono"


def join(p, owner, password):
    p.send(":conference " + password)
    p.expect(r"^TRAY modify icon=4 tip=%s$" % QUALITY)
    # The owner's slot assignment reaches everybody, the owner's row too.
    owner.expect(r"^ROW~ %s icon=4 " % re.escape(p.ip))


def back_to_idle(p):
    p.expect_all([r"^TRAY modify icon=8 ", r"^CONTROLS talk=on radio=on conference=on "
                  r"options=on .*conferencebutton=up"])


def test_conference_of_six():
    sig = va.noises(7)
    names = ["owner", "m1", "m2", "m3", "m4", "m5", "late"]
    with VoiceLan("conf") as lan:
        peers = [lan.voice_peer(n, s) for n, s in zip(names, sig)]
        o, members, late = peers[0], peers[1:6], peers[6]
        know_each_other(peers)
        o.send(":conference secret")
        o.expect(r"^TRAY modify icon=3 tip=%s$" % QUALITY)
        for p in peers[1:]:
            p.expect(r"^ROW~ %s icon=3 " % re.escape(o.ip))

        # A wrong password joins nobody and sends nothing.
        sent = datagrams_while(o, lambda: (late.send(":conference wrong"),
                                           late.expect(r"^CONTROLS .*conference=on options=on "
                                                       r".*conferencebutton=up")),
                               "udp", "and", "src", "host", late.ip, "and", "dst", "port", "2000")
        join_request = len("AddUserToConference %s 0" % late.ip)
        assert [d for d in sent if d[4] == join_request] == [], sent

        for m in members:
            join(m, o, "secret")
        time.sleep(6)  # everybody speaks; nothing here is timed

        # A sixth joiner is refused and returns to idle.
        late.send(":conference secret")
        back_to_idle(late)

        # A member that leaves frees its slot (1), and the next joiner gets it:
        # it sends on the port of slot 1.
        members[1].send(":conference")
        back_to_idle(members[1])
        o.expect(r"^ROW~ %s icon=0 " % re.escape(members[1].ip))
        late.send(":conference secret")
        late.expect(r"^TRAY modify icon=4 ")
        sent = datagrams(o, 3, "udp", "and", "src", "host", late.ip, "and", "dst", "port", "2007")
        assert len(sent) >= 3 and {p[2] for p in sent} == {2007}, sent[:5]

        # The owner's dispose ends it for everyone.
        o.send(":conference")
        back_to_idle(o)
        for p in [m for m in members if m is not members[1]] + [late]:
            back_to_idle(p)

        # Everyone heard every other participant of the first round, and
        # never itself.
        first = peers[:6]
        for p in first:
            others = [n for q, n in zip(first, names) if q is not p]
            mine = names[peers.index(p)]
            assert_hears(p, sig, names, others, [mine], level=0.2)


def datagrams_while(peer, action, *bpf):
    """The datagrams peer's interface sees while action runs, and a second
    after it."""
    import threading
    box = {}
    t = threading.Thread(target=lambda: box.setdefault("d", datagrams(peer, 4, *bpf)))
    t.start()
    time.sleep(1)  # tcpdump comes up
    action()
    t.join()
    return box["d"]


if __name__ == "__main__":
    qv_e2e.main([test_conference_of_six])
