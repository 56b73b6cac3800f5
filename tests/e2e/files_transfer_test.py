"""Files and folders between two whole programs over TLS: a folder of mixed
files arrives byte for byte, a declined offer writes nothing, a receiver
killed outright in the middle of a file resumes where it was when the
files are offered again."""
import filecmp
import hashlib
import os
import re
import subprocess

import qv_e2e
from qv_e2e import Lan

DONE = r"^TRANSFER %s in done "


def make_tree(root):
    os.makedirs(os.path.join(root, "вложенная папка", "deeper"))
    files = {
        "empty": b"",
        "one byte": b"x",
        "Отчёт за год.txt": "Привет, мир\n".encode("utf-8") * 1000,
        "вложенная папка/deeper/big.bin": os.urandom(1 << 20) * 100,  # 100 MB
        "вложенная папка/name with  two spaces.dat": os.urandom(12345),
    }
    for name, data in files.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
    return files


def received(peer):
    return os.path.join(peer.home, "home", "Downloads", "Quorvane")


def all_files(root):
    out = []
    for folder, _, names in os.walk(root):
        out += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(out)


def meet(a, b):
    a.expect(r"^QUORVANE %s bob$" % re.escape(b.ip))
    b.expect(r"^QUORVANE %s alice$" % re.escape(a.ip))


def offer(a, b, paths):
    a.send(":sendfile bob " + " ".join('"%s"' % p for p in paths))
    return b.expect(r"^OFFER (\d+) alice files=(\d+) bytes=(\d+): ").group(1)


def folder_arrives_whole_and_a_decline_writes_nothing():
    with Lan("files") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob")
        meet(a, b)
        src = os.path.join(a.home, "home", "Мои файлы")
        files = make_tree(src)
        n = offer(a, b, [src])
        # Nothing is written before the answer.
        assert not os.path.exists(received(b)), all_files(received(b))
        b.send(":accept " + n)
        b.expect(DONE % n, timeout=120)
        a.expect(r"^TRANSFER \d+ out done bob ", timeout=60)
        dest = os.path.join(received(b), "Мои файлы")
        assert all_files(dest) == sorted(files), all_files(dest)
        for name, data in files.items():
            with open(os.path.join(dest, name), "rb") as f:
                assert f.read() == data, name
        # A declined offer leaves the folder as it was.
        before = all_files(received(b))
        n = offer(a, b, [src])
        b.send(":decline " + n)
        b.expect(r"^TRANSFER %s in declined " % n)
        a.expect(r"^TRANSFER \d+ out declined bob ")
        assert all_files(received(b)) == before
        # Offered again and taken: nothing is overwritten, the names are numbered.
        n = offer(a, b, [os.path.join(src, "one byte")])
        b.send(":accept " + n)
        m = b.expect(DONE % n)
        assert "saved=one byte" in m.string, m.string
        n = offer(a, b, [os.path.join(src, "one byte")])
        b.send(":accept " + n)
        m = b.expect(DONE % n)
        assert "saved=one byte (1)" in m.string, m.string
        # Another folder, chosen and kept across a restart.
        elsewhere = os.path.join(b.home, "home", "Входящие")
        b.send(":receivefolder " + elsewhere)
        b.expect(r"^INFO received files go to %s$" % re.escape(elsewhere))
        b.restart()
        b.send(":receivefolder")
        # Alice answers bob's new hello; her answer may come before or
        # after the folder's line.
        b.expect_all([r"^INFO received files go to %s$" % re.escape(elsewhere),
                      r"^QUORVANE %s alice$" % re.escape(a.ip)])
        n = offer(a, b, [os.path.join(src, "one byte")])
        b.send(":accept " + n)
        b.expect(DONE % n)
        assert os.listdir(elsewhere) == ["one byte"], os.listdir(elsewhere)


def killed_receiver_resumes_and_verifies():
    with Lan("resume") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob")
        meet(a, b)
        big = os.path.join(a.home, "home", "big.bin")
        with open(big, "wb") as f:
            f.write(os.urandom(1 << 20) * 64)
        # A slow link, so that the file is half-way for seconds, not for
        # an instant: the kill lands in the middle whatever the machine.
        subprocess.run(["ip", "netns", "exec", a.ns, "tc", "qdisc", "add", "dev", "eth0", "root",
                        "tbf", "rate", "40mbit", "burst", "64kb", "latency", "400ms"], check=True)
        n = offer(a, b, [big])
        b.send(":accept " + n)

        def partial():
            names = [x for x in os.listdir(received(b)) if x.startswith(".qvpart-")] \
                if os.path.isdir(received(b)) else []
            return names and os.path.getsize(os.path.join(received(b), names[0])) > (4 << 20)
        qv_e2e.wait_for("a partial of more than 4 MB", partial, deadline=60)
        b.stop()
        a.expect(r"^TRANSFER \d+ out failed bob ", timeout=60)
        # Back to full speed before bob returns: the shaper's full queue
        # would drop the datagrams that greet him.
        subprocess.run(["ip", "netns", "exec", a.ns, "tc", "qdisc", "del", "dev", "eth0", "root"],
                       check=True)
        b.restart()
        b.expect(r"^QUORVANE %s alice$" % re.escape(a.ip))
        n = offer(a, b, [big])
        b.send(":accept " + n)
        m = b.expect(DONE % n, timeout=120)
        resumed = int(re.search(r" resumed=(\d+)", m.string).group(1))
        assert resumed > (4 << 20), m.string
        assert filecmp.cmp(big, os.path.join(received(b), "big.bin"), shallow=False)
        assert not [x for x in os.listdir(received(b)) if x.startswith(".qvpart-")]


def a_full_disk_ends_the_transfer_and_names_no_file():
    with Lan("full") as lan:
        a = lan.peer("alice")
        b = lan.peer("bob", start=False)
        # A small disk of its own, mounted before bob starts so that his
        # view of the mounts holds it.
        os.makedirs(received(b))
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "qvfull", received(b)], check=True)
        try:
            b.start()
            meet(a, b)
            files = []
            for i in range(2):
                files.append(os.path.join(a.home, "home", "part%d.bin" % i))
                with open(files[-1], "wb") as f:
                    f.write(os.urandom(3 << 20))
            # Too large for the disk from the start: refused when accepted.
            big = os.path.join(a.home, "home", "big.bin")
            with open(big, "wb") as f:
                f.write(os.urandom(8 << 20))
            n = offer(a, b, [big])
            b.send(":accept " + n)
            b.expect(r"^TRANSFER %s in failed .*why=not enough free space" % n)
            # Two that fit alone but not together: at least one ends with a
            # message, whether it finds the disk full before it starts or
            # while it writes, and no half file ever gets a name.
            ids = [offer(a, b, [p]) for p in files]
            for n in ids:
                b.send(":accept " + n)
            ends = [b.expect(r"^TRANSFER (%s|%s) in (done|failed) " % tuple(ids)) for _ in ids]
            failed = [m.string for m in ends if m.group(2) == "failed"]
            assert failed, [m.string for m in ends]
            for line in failed:
                assert "why=not enough free space" in line or "disk is full" in line, line
            named = [x for x in os.listdir(received(b)) if not x.startswith(".qvpart-")]
            assert len(named) == len(ends) - len(failed), named
            for name in named:
                with open(os.path.join(received(b), name), "rb") as f:
                    data = f.read()
                assert any(open(p, "rb").read() == data for p in files), name
        finally:
            subprocess.run(["umount", received(b)])


if __name__ == "__main__":
    qv_e2e.main([folder_arrives_whole_and_a_decline_writes_nothing,
                 killed_receiver_resumes_and_verifies,
                 a_full_disk_ends_the_transfer_and_names_no_file])
