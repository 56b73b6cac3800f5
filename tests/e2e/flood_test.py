"""A copy under load from outside: a flood does not keep a real peer's
WhoIsThere from an answer within a second, a burst of answers fills no
buffer, forged senders cannot grow the registry without bound, and a
request that does not parse buys no reply.

The load comes from qv_flood (QV_FLOOD), run in namespaces of its own that
this test makes; every flood is bounded in count and time."""
import os
import re
import subprocess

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


def forged_senders_fill_no_more_than_the_registry():
    with Lan("forged") as lan:
        a = lan.peer("alice")
        flooder = lan.peer("flooder", start=False)
        subprocess.run(["ip", "-n", a.ns, "route", "add", "10.98.0.0/16", "dev", "eth0"],
                       check=True)
        # 70,000 forged senders, paced so that no buffer overflows.
        tool(flooder.ns, "flood", "--to", a.ip, "--discovery", "--spoof", "10.98.0.1",
             "--spoof-count", 70000, "--rate", 20000, "--seconds", 3.5)
        known = 0
        for _ in range(60):
            rows, known = a.users()
            if known >= 65536:
                break
        assert known == 65536 and len(rows) == 65536, (known, len(rows))
        # A real peer still gets its answer.
        prober = lan.peer("prober", start=False)
        answered, count, _ = probes(prober.ns, a.ip, "--count", 3, "--interval-ms", 200,
                                    "--timeout-ms", 5000)
        assert answered == count, (answered, count)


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
                 forged_senders_fill_no_more_than_the_registry,
                 unparsable_discovery_gets_no_reply])
