"""A copy under load from outside: a flood does not keep a real peer's
WhoIsThere from an answer within a second, a burst of answers fills no
buffer, forged senders neither grow the registry without bound nor keep a
real new peer out of it, forged unknown senders draw no storm of
broadcasts, no forged datagram is answered with more bytes than it came
with, a source that no peer can have is ignored, and a request that does
not parse buys no reply.

The load comes from qv_flood (QV_FLOOD), run in namespaces of its own that
this test makes; every flood is bounded in count and time."""
import os
import re
import subprocess
import time

import qv_e2e
from qv_e2e import Lan

FLOOD = os.environ.get("QV_FLOOD", "build/tests/qv_flood")


def tool(ns, *args, timeout=120):
    out = subprocess.run(["ip", "netns", "exec", ns, FLOOD] + [str(a) for a in args],
                         capture_output=True, text=True, timeout=timeout)
    assert out.returncode == 0, out.stderr
    return out.stdout


def probes(ns, to, *extra):
    out = tool(ns, "probe", "--to", to, *extra)
    m = re.search(r"PROBES answered=(\d+) of=(\d+) max_ms=([\d.]+)", out)
    assert m, out
    return int(m.group(1)), int(m.group(2)), float(m.group(3))


def start_flood(ns, to, *args):
    return subprocess.Popen(["ip", "netns", "exec", ns, FLOOD, "flood", "--to", to] +
                            [str(a) for a in args], stdout=subprocess.PIPE, text=True)


def flood_report(out):
    m = re.search(r"FLOOD sent=(\d+) .* bytes=(\d+)", out)
    assert m, out
    return int(m.group(1)), int(m.group(2))


def start_listener(ns, source, seconds):
    """Counts what source sends to port 2000 of ns, by first word; returns
    once it listens."""
    listener = subprocess.Popen(["ip", "netns", "exec", ns, FLOOD, "listen", "--from", source,
                                 "--seconds", str(seconds)], stdout=subprocess.PIPE, text=True)
    assert listener.stdout.readline().strip() == "HEARD listening"
    return listener


def heard(listener):
    out = listener.communicate(timeout=120)[0]
    assert "HEARD done" in out, out
    words = {}
    for m in re.finditer(r"HEARD word=(\S*) count=(\d+) bytes=(\d+) first=([\d.]+) "
                         r"last=([\d.]+)", out):
        words[m.group(1)] = (int(m.group(2)), int(m.group(3)), float(m.group(4)),
                             float(m.group(5)))
    return words


def route_forged(peer, via, prefix):
    # Answers to forged senders go to the flooder's host, which drops them,
    # rather than to an address resolution for every one of them.
    subprocess.run(["ip", "-n", peer.ns, "route", "add", prefix, "via", via], check=True)


def settled(peer, flooder):
    """Waits until peer has handled everything sent before: a message from
    the flooder's own address is shown only after the datagrams before it."""
    tag = "settled%d" % time.monotonic_ns()
    tool(flooder.ns, "flood", "--to", peer.ip, "--rate", 1000, "--seconds", 0.001,
         "--payload", "Message flooder:" + tag)
    peer.expect(r"^MESSAGE .* %s$" % tag, timeout=120)


def discovery_answered_under_flood():
    with Lan("flood") as lan:
        a = lan.peer("alice")
        flooder = lan.peer("flooder", start=False)
        prober = lan.peer("prober", start=False)
        # 200,000 datagrams a second that the receive path must match and
        # hand over (an absence note from a sender that has no row).
        flood = start_flood(flooder.ns, a.ip, "--rate", 200000, "--seconds", 14,
                            "--payload", "IamAbsent flood")
        try:
            answered, count, worst = probes(prober.ns, a.ip, "--count", 20,
                                            "--interval-ms", 500, "--timeout-ms", 1000)
        finally:
            report = flood.communicate(timeout=60)[0]
        print("flood: %s; probes: %d of %d answered, slowest %.1f ms" % (
            report.strip(), answered, count, worst), flush=True)
        assert answered == count, (answered, count)
        # The prober's own requests are the only ones that register.
        rows, known = a.users()
        assert known == 1 and prober.ip in rows, (known, rows)


def burst_of_answers_is_kept_whole():
    with Lan("burst") as lan:
        a = lan.peer("alice")
        flooder = lan.peer("flooder", start=False)
        # 1,500 ThereIs from as many forged senders within about 15 ms: the
        # answers of a large subnet to a refresh, arriving together.
        subprocess.run(["ip", "-n", a.ns, "route", "add", "10.98.0.0/16", "dev", "eth0"],
                       check=True)
        tool(flooder.ns, "flood", "--to", a.ip, "--discovery", "--spoof", "10.98.0.1",
             "--spoof-count", 1500, "--rate", 100000, "--seconds", 0.015)
        for _ in range(60):
            rows, known = a.users()
            if known >= 1500:
                break
        assert known == 1500 and len(rows) == 1500, (known, len(rows))


def real_peer_listed_while_forged_announcements_go_on():
    # 70,000 forged ThereIs (or WhoIsThere), enough to fill the registry;
    # then 30,000 a second from 131,072 addresses go on, and a real peer
    # that starts meanwhile must be listed while they still do.
    for kind in ("--discovery", "--request"):
        with Lan("lockout") as lan:
            a = lan.peer("alice")
            flooder = lan.peer("flooder", start=False)
            route_forged(a, flooder.ip, "10.96.0.0/15")
            tool(flooder.ns, "flood", "--to", a.ip, kind, "--spoof", "10.96.0.1",
                 "--spoof-count", 70000, "--rate", 30000, "--seconds", 70000 / 30000)
            settled(a, flooder)
            flood = start_flood(flooder.ns, a.ip, kind, "--spoof", "10.96.0.1",
                                "--spoof-count", 131072, "--rate", 30000, "--seconds", 90)
            try:
                started = time.monotonic()
                b = lan.peer("bob")
                ready_after = time.monotonic() - started
                a.expect(r"^ROW\+ %s " % b.ip, timeout=120)
                listed_after = time.monotonic() - started
                assert flood.poll() is None, "bob was listed only after the flood"
                rows, known = a.users()
            finally:
                flood.kill()
                flood.communicate(timeout=60)
            print("%s flood at 30k/s: bob ready %.3f s and listed by alice %.3f s after his "
                  "start began; %d forged known" % (kind, ready_after, listed_after, known - 1),
                  flush=True)
            assert b.ip in rows and known <= 65536, (known, b.ip in rows)


def unknown_senders_draw_one_whoisthere_a_second():
    # 100,000 forged ChatMessages of 11 bytes from 100,000 unknown senders
    # within 5 s; carol, a third host, counts alice's broadcasts.
    with Lan("storm") as lan:
        a = lan.peer("alice")
        flooder = lan.peer("flooder", start=False)
        carol = lan.peer("carol", start=False)
        route_forged(a, flooder.ip, "10.96.0.0/15")
        listener = start_listener(carol.ns, a.ip, 12)
        sent, forged = flood_report(tool(flooder.ns, "flood", "--to", a.ip, "--payload",
                                         "ChatMessage", "--spoof", "10.96.0.1",
                                         "--spoof-count", 100000, "--rate", 20000,
                                         "--seconds", 5))
        settled(a, flooder)
        words = heard(listener)
        count, sent_bytes, first, last = words.get("WhoIsThere", (0, 0, 0, 0))
        print("%d forged ChatMessages (%d bytes): %d WhoIsThere broadcasts (%d bytes, "
              "x%.4f) over %.1f s" % (sent, forged, count, sent_bytes, sent_bytes / forged,
                                      last - first), flush=True)
        assert 1 <= count <= (last - first) + 2, (count, first, last)


def calling_bob(lan, a):
    """Alice waits for bob to answer: every other caller hears "Busy"."""
    b = lan.peer("bob")
    a.expect(r"^ROW\+ %s " % b.ip)
    a.send(":talk bob")
    a.expect(r"^STATUS Call bob ")


def reflected(payload, setup, rate, seconds):
    """Floods alice (after setup(lan, alice), when given) with payload forged
    in the name of carol, a third host; returns the datagrams and bytes
    forged and what alice sent carol, by first word."""
    with Lan("reflect") as lan:
        a = lan.peer("alice")
        flooder = lan.peer("flooder", start=False)
        carol = lan.peer("carol", start=False)
        if setup:
            setup(lan, a)
        listener = start_listener(carol.ns, a.ip, seconds + 6)
        sent, forged = flood_report(tool(flooder.ns, "flood", "--to", a.ip, "--payload", payload,
                                         "--spoof", carol.ip, "--spoof-count", 1, "--rate", rate,
                                         "--seconds", seconds))
        settled(a, flooder)
        return sent, forged, heard(listener)


# The smallest WhoIsThere that is answered: empty names, idle.
EMPTY_REQUEST = ("WhoIsThere \\0\\0\\0" + "0" * 32 +
                 "\\0\\xff\\x06\\x01\\x02\\x01\\x00\\x00\\x00 ")


def answers_to_a_forged_source_never_outgrow_the_flood():
    # Each kind forged 40,000 times in carol's name; carol counts what alice
    # sends her. The smallest datagrams that draw each answer are the worst.
    cases = [("Message", "Message", None), ("WhoIsThere", EMPTY_REQUEST, None),
             ("Call", "Call x\\0\\x01", calling_bob)]
    for name, payload, setup in cases:
        sent, forged, words = reflected(payload, setup, 20000, 2)
        got = sum(c for c, _, _, _ in words.values())
        got_bytes = sum(b for _, b, _, _ in words.values())
        print("%s: %d forged (%d bytes) drew %d answers (%d bytes): x%.4f %s" % (
            name, sent, forged, got, got_bytes, got_bytes / forged, sorted(words)), flush=True)
        # Each second's first eight answers go whatever their size; only a
        # second at the very end of the flood can hold fewer forged bytes.
        allowance = 2 * 8 * (got_bytes // max(got, 1))
        assert got >= 1 and got_bytes <= forged + allowance, (name, got, got_bytes, forged)


def sources_no_peer_can_have_are_ignored():
    # The subnet's broadcast and network addresses as forged senders: no
    # message shown, no row "everyone", and no answer to the whole LAN.
    with Lan("bogus") as lan:
        a = lan.peer("alice")
        flooder = lan.peer("flooder", start=False)
        carol = lan.peer("carol", start=False)
        listener = start_listener(carol.ns, a.ip, 5)
        for source in ("10.99.0.255", "10.99.0.0"):
            for payload in ("Message forged:hello", "WhoIsThere everyone\\0pc\\0x\\0" +
                            "0" * 32 + "\\0\\xff\\x06\\x01\\x02\\x01\\x00\\x00\\x00 "):
                tool(flooder.ns, "flood", "--to", a.ip, "--payload", payload, "--spoof", source,
                     "--spoof-count", 1, "--rate", 1000, "--seconds", 0.003)
        settled(a, flooder)
        words = heard(listener)
        rows, known = a.users()
        with a.cond:
            shown = [l for l in a.lines if l and ("forged" in l or "everyone" in l)]
        print("from broadcast and network sources: %s answers, rows %s, shown %s" % (
            sorted(words), sorted(rows), shown), flush=True)
        assert not words and known == 0 and not shown, (words, rows, shown)


def unparsable_discovery_gets_no_reply():
    with Lan("reflect") as lan:
        a = lan.peer("alice")
        prober = lan.peer("prober", start=False)
        answered, count, _ = probes(prober.ns, a.ip, "--ask", "WhoIsThere", "--count", 3,
                                    "--interval-ms", 300, "--timeout-ms", 1500)
        assert answered == 0, answered
        answered, count, _ = probes(prober.ns, a.ip, "--count", 1, "--timeout-ms", 5000)
        assert answered == 1, answered


if __name__ == "__main__":
    qv_e2e.main([discovery_answered_under_flood, burst_of_answers_is_kept_whole,
                 real_peer_listed_while_forged_announcements_go_on,
                 unknown_senders_draw_one_whoisthere_a_second,
                 answers_to_a_forged_source_never_outgrow_the_flood,
                 sources_no_peer_can_have_are_ignored, unparsable_discovery_gets_no_reply])
