#!/usr/bin/env python3
"""Two copies of the program, each in a network namespace of its own on one
bridge, while tcpdump records the control port of the first. The capture
must show each copy's WhoIsThere to the directed broadcast address and the
other's ThereIs reply, both to port 2000 and of exactly the length their
texts give: word and space, nick, computer name, login and the 32-digit user
id each with its zero byte, then nine single bytes (no trailer when idle).

Exit 0 on success, 77 when it cannot run here (not root, no tcpdump, or a
program without the terminal front end), 1 on failure."""

import argparse
import os
import pwd
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
PORT = 2000
SUBNET = "10.213.7"
DEADLINE = 60  # seconds; a guard against a hang, not a speed check


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True)


class Network:
    """A bridge namespace and one namespace per peer, all named with our own
    prefix so that tests running at the same time never meet."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.namespaces = []

    def namespace(self, name):
        full = f"{self.prefix}-{name}"
        run("ip", "netns", "add", full)
        self.namespaces.append(full)
        run("ip", "-n", full, "link", "set", "lo", "up")
        return full

    def build(self, peers):
        bridge_ns = self.namespace("br")
        run("ip", "-n", bridge_ns, "link", "add", "br0", "type", "bridge")
        run("ip", "-n", bridge_ns, "link", "set", "br0", "up")
        result = []
        for index, name in enumerate(peers):
            ns = self.namespace(name)
            address = f"{SUBNET}.{index + 2}"
            # Create the pair inside the peer namespace, then move one end.
            run("ip", "-n", ns, "link", "add", "eth0", "type", "veth", "peer", "name", f"p{index}")
            run("ip", "-n", ns, "link", "set", f"p{index}", "netns", bridge_ns)
            run("ip", "-n", bridge_ns, "link", "set", f"p{index}", "master", "br0", "up")
            run("ip", "-n", ns, "addr", "add", f"{address}/24", "dev", "eth0")
            run("ip", "-n", ns, "link", "set", "eth0", "up")
            result.append((ns, address))
        return result

    def remove(self):
        for ns in reversed(self.namespaces):
            # Whatever still runs in our namespaces was started by this test.
            pids = run("ip", "netns", "pids", ns, check=False).stdout.split()
            for pid in pids:
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except (ProcessLookupError, ValueError):
                    pass
            subprocess.run(["ip", "netns", "del", ns], capture_output=True)


def start_peer(program, ns, hostname, folder):
    appdir = os.path.join(folder, "app")
    os.makedirs(appdir, exist_ok=True)
    env = dict(os.environ)
    for key in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(key, None)
    for key, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "run"),
                     ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                     ("HOME", "home")):
        env[key] = os.path.join(folder, sub)
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    # A UTS namespace of its own gives each copy its own computer name.
    command = ["ip", "netns", "exec", ns, "unshare", "--uts", "sh", "-c",
               'hostname "$0" && exec "$@"', hostname,
               program, "--terminal", "--appdir", appdir]
    log = open(os.path.join(folder, "output.txt"), "w")
    # Standard input stays open: the test types front-end commands into it.
    return subprocess.Popen(command, stdin=subprocess.PIPE, stdout=log,
                            stderr=subprocess.STDOUT, env=env, start_new_session=True)


def start_capture(ns, path):
    process = subprocess.Popen(
        ["ip", "netns", "exec", ns, "tcpdump", "-i", "eth0", "-n", "-U", "-s", "0",
         "-w", path, "udp", "port", str(PORT)],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, start_new_session=True)
    # tcpdump says "listening on" once the filter is in place.
    while True:
        line = process.stderr.readline()
        if not line:
            raise RuntimeError("tcpdump ended before it listened")
        if "listening on" in line:
            return process


def read_pcap(path):
    """(source, destination, source port, destination port, payload) of
    every IPv4 UDP datagram in an Ethernet capture."""
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        return []
    if len(data) < 24:
        return []
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic in (0xA1B2C3D4, 0xA1B23C4D) else ">"
    packets = []
    pos = 24
    while pos + 16 <= len(data):
        _, _, caplen, _ = struct.unpack(order + "IIII", data[pos:pos + 16])
        frame = data[pos + 16:pos + 16 + caplen]
        pos += 16 + caplen
        if len(frame) < caplen or len(frame) < 14 + 20 + 8:
            break
        if frame[12:14] != b"\x08\x00":
            continue
        ip = frame[14:]
        header = (ip[0] & 0x0F) * 4
        if ip[9] != 17:
            continue
        total = struct.unpack(">H", ip[2:4])[0]
        src = ".".join(str(b) for b in ip[12:16])
        dst = ".".join(str(b) for b in ip[16:20])
        sport, dport, ulen = struct.unpack(">HHH", ip[header:header + 6])
        payload = ip[header + 8:min(total, header + ulen)]
        packets.append((src, dst, sport, dport, payload))
    return packets


def expected_length(word, nick, host, login):
    return len(word) + 1 + len(nick) + 1 + len(host) + 1 + len(login) + 1 + 33 + 9


def missing(packets, word, src, dst, host, count, login):
    """What the capture lacks of count datagrams word from src to dst:2000
    of the length the texts give (the default nick is the computer name);
    empty when it holds them."""
    length = expected_length(word, host, host, login)
    found = [p for p in packets if p[0] == src and p[4].startswith(word.encode() + b" ")]
    good = [p for p in found if p[1] == dst and p[3] == PORT and len(p[4]) == length]
    if len(good) >= count:
        return ""
    seen = [(p[1], p[3], len(p[4])) for p in found]
    return f"{count} x {word} from {src} to {dst}:{PORT} of {length} bytes (seen: {seen})"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        skip("needs root for network namespaces")
    for tool in ("ip", "tcpdump", "unshare"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    helptext = subprocess.run([args.program, "--help"], capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=30).stdout
    if "--terminal" not in helptext or "--appdir" not in helptext:
        skip("the program has no terminal front end with --appdir")

    prefix = f"qvcap-{os.getpid()}"
    network = Network(prefix)
    folder = tempfile.mkdtemp(prefix=prefix + "-")
    processes = []
    login = pwd.getpwuid(os.geteuid()).pw_name

    def stop_everything(*_):
        for process in processes:
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in processes:
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        processes.clear()
        network.remove()

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        names = [("a", "qvcap-alpha"), ("b", "qvcap-be")]
        (ns_a, addr_a), (ns_b, addr_b) = network.build([n for n, _ in names])
        host_a, host_b = names[0][1], names[1][1]
        broadcast = f"{SUBNET}.255"
        pcap = os.path.join(folder, "control.pcap")
        processes.append(start_capture(ns_a, pcap))

        def wait_for(*wanted):
            """Waits until the capture holds every (word, src, dst, host,
            count); the reason why not, or empty."""
            deadline = time.monotonic() + DEADLINE
            while True:
                packets = read_pcap(pcap)
                lacking = [m for m in (missing(packets, *w, login=login) for w in wanted) if m]
                if not lacking:
                    return ""
                for process in processes[1:]:
                    if process.poll() is not None:
                        return f"a copy ended early with code {process.returncode}"
                if time.monotonic() > deadline:
                    return "; ".join(lacking)
                time.sleep(0.3)

        # B first, so that it listens when A announces itself and answers;
        # then B refreshes, so that A answers too.
        copy_b = start_peer(args.program, ns_b, host_b, os.path.join(folder, "b"))
        processes.append(copy_b)
        failure = wait_for(("WhoIsThere", addr_b, broadcast, host_b, 1))
        if not failure:
            processes.append(start_peer(args.program, ns_a, host_a, os.path.join(folder, "a")))
            failure = wait_for(("WhoIsThere", addr_a, broadcast, host_a, 1),
                               ("ThereIs", addr_b, addr_a, host_b, 1))
        if not failure:
            copy_b.stdin.write(b":refresh\n")
            copy_b.stdin.flush()
            failure = wait_for(("WhoIsThere", addr_b, broadcast, host_b, 2),
                               ("ThereIs", addr_a, addr_b, host_a, 1))
        if failure:
            print("FAILED: the capture lacks " + failure)
            for name, _ in names:
                out = os.path.join(folder, name, "output.txt")
                if os.path.exists(out):
                    print(f"--- output of copy {name}:")
                    print(open(out, errors="replace").read()[-3000:])
            return 1
        print("capture holds both discovery exchanges with the expected lengths")
        return 0
    finally:
        stop_everything()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
