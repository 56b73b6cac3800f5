"""The transfer service against a sender that breaks its rules (an
independent script, tools/hostile_sender.py) and against a copy of ours
whose key changed: nothing is written outside the receiving folder, and
every refusal is said."""
import json
import os
import re
import subprocess
import sys

import qv_e2e
from qv_e2e import Lan

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools", "hostile_sender.py")


def received(peer):
    return os.path.join(peer.home, "home", "Downloads", "Quorvane")


def every_file(root):
    out = []
    for folder, dirs, names in os.walk(root):
        out += [os.path.relpath(os.path.join(folder, n), root) for n in names + dirs]
    return sorted(out)


class Hostile:
    def __init__(self, lan, target):
        self.peer = lan.peer("mallory", start=False)
        self.target = target
        self.keydir = os.path.join(self.peer.home, "key")

    def hello(self, announce=None):
        out = subprocess.run(["ip", "netns", "exec", self.peer.ns, sys.executable, TOOL, "hello",
                              self.target.ip, self.keydir] + (["--announce", announce] if announce
                                                              else []),
                             stdout=subprocess.PIPE, check=True, timeout=60)
        got = json.loads(out.stdout)
        self.port, self.key = got["port"], got["key"]
        self.target.expect(r"^ROW\+ %s .* mallory$" % re.escape(self.peer.ip))

    def start(self, plans):
        path = os.path.join(self.peer.home, "plan.json")
        with open(path, "w") as f:
            json.dump(plans, f)
        proc = subprocess.Popen(["ip", "netns", "exec", self.peer.ns, sys.executable, TOOL, "offer",
                                 self.target.ip, str(self.port), self.keydir, self.key, path],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        return proc

    def offer(self, plans, answer=None):
        """Runs the plans; answer(n) is called for each offer the target shows."""
        proc = self.start(plans)
        if answer:
            for _ in range(sum(1 for p in plans if p.get("answered"))):
                answer(self.target.expect(r"^OFFER (\d+) mallory ").group(1))
        out, _ = proc.communicate(b"\n", timeout=120)
        return json.loads(out)


def hostile_sender_is_refused_and_writes_nothing_outside():
    with Lan("hostile") as lan:
        b = lan.peer("bob")
        h = Hostile(lan, b)
        outside = os.path.join(lan.tmp, "outside")
        os.makedirs(outside)
        os.makedirs(received(b))
        os.symlink(outside, os.path.join(received(b), "link"))
        h.hello()
        # Names that would leave the folder are refused before anyone is asked.
        for name in ["../escape.txt", "/tmp/absolute.txt", "a/../../escape.txt", "a//b", "x\\..\\y"]:
            [result] = h.offer([{"files": [[name, 3]], "data": ["616263"]}])
            assert result == "fail:a name that would leave the folder", (name, result)
        accept = lambda n: b.send(":accept " + n)
        # A folder that is a link is not entered; a size that lies is caught.
        results = h.offer([
            {"files": [["link/evil.txt", 3]], "data": ["616263"], "answered": True},
            {"files": [["small.txt", 3]], "data": ["61" * 100], "answered": True},
            {"files": [["short.txt", 300]], "data": ["61" * 10], "answered": True},
            {"files": [["liar.txt", 3]], "data": ["616263"], "digest": "wrong", "answered": True},
            {"files": [["fine.txt", 3]], "data": ["616263"], "answered": True},
        ], answer=accept)
        assert results[0] == "fail:link/evil.txt: not a folder of ours", results
        assert results[1] == "fail:small.txt: more data than its size", results
        assert results[2] == "fail:short.txt: it did not arrive whole (checksum)", results
        assert results[3] == "fail:liar.txt: it did not arrive whole (checksum)", results
        assert results[4] == "done", results
        assert os.listdir(outside) == []
        kept = [n for n in every_file(received(b)) if not n.startswith(".qvpart-")]
        assert kept == ["fine.txt", "link"], kept
        # A flood of offers: a few wait for an answer, the rest are turned away.
        proc = h.start([{"files": [["flood%d" % i, 1]], "hold": True} for i in range(10)])
        results = json.loads(proc.stdout.readline())
        assert results == ["sent"] * 4 + ["closed"] * 6, results
        for _ in range(4):
            b.expect(r"^OFFER \d+ mallory files=1 bytes=1: flood\d$")
        b.send(":transfers")
        b.expect(r"^TRANSFERS \d+$")
        waiting = [l for l in b.lines if l and re.match(r"^TRANSFER \d+ in waiting mallory ", l)]
        assert len(waiting) == 4, waiting
        proc.communicate(b"\n", timeout=60)
        # A hello that announces one key and a service shown another.
        h.hello(announce="ab" * 32)
        [result] = h.offer([{"files": [["other.txt", 1]], "data": ["61"]}])
        assert result == "fail:a key other than the one announced", result


def changed_key_is_refused_until_accepted():
    with Lan("rekey") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob")
        b.expect(r"^QUORVANE %s alice$" % re.escape(a.ip))
        a.expect(r"^QUORVANE %s bob$" % re.escape(b.ip))
        note = os.path.join(a.home, "home", "note.txt")
        with open(note, "w") as f:
            f.write("hello")
        a.send(":sendfile bob " + note)
        n = b.expect(r"^OFFER (\d+) alice ").group(1)
        b.send(":accept " + n)
        b.expect(r"^TRANSFER %s in done " % n)
        # Alice gets a new key: bob refuses her, and she him, until accepted.
        os.remove(os.path.join(a.home, "config", "Quorvane", "Transfer.key"))
        a.restart()
        # Her new hello reached bob before his answer reached her.
        a.expect(r"^QUORVANE %s bob$" % re.escape(b.ip))
        a.send(":sendfile bob " + note)
        m = b.expect(r"^KEYCHANGED alice pinned=([0-9a-f]{64}) now=([0-9a-f]{64})$")
        assert m.group(1) != m.group(2)
        a.expect(r"^TRANSFER \d+ out failed bob .*why=the peer's key has changed")
        b.send(":trustkey alice")
        b.expect(r"^INFO the new key of alice is accepted$")
        a.send(":sendfile bob " + note)
        n = b.expect(r"^OFFER (\d+) alice ").group(1)
        b.send(":accept " + n)
        b.expect(r"^TRANSFER %s in done .*saved=note \(1\)\.txt" % n)


if __name__ == "__main__":
    qv_e2e.main([hostile_sender_is_refused_and_writes_nothing_outside,
                 changed_key_is_refused_until_accepted])
