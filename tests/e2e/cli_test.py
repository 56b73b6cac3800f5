#!/usr/bin/env python3
"""The command line of the real program: --version, an unknown option, and a
copy that finds the control port taken by another program."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qv_e2e  # noqa: E402


def binary():
    return os.path.join(os.environ.get("QV_TEST_APPDIR", "build/bin"), "Quorvane")


def run(*args):
    env = dict(os.environ, DISPLAY="", WAYLAND_DISPLAY="", QT_QPA_PLATFORM="")
    return subprocess.run([binary()] + list(args), capture_output=True, text=True, timeout=30,
                          env=env)


def version_prints_and_ends():
    r = run("--version")
    assert r.returncode == 0, r
    assert re.fullmatch(r"Quorvane \d+\.\d+\.\d+\n", r.stdout), r.stdout


def unknown_option_is_refused_with_the_usage():
    for option in ("--no-such-option", "-x", "--terminal --bogus"):
        r = run(*option.split())
        assert r.returncode == 2, (option, r)
        assert r.stdout == "", (option, r.stdout)
        assert "unknown option" in r.stderr and "Usage: Quorvane" in r.stderr, (option, r.stderr)
    # Words that are not options stay the program's own argument text.
    assert run("--help", "/minimize").returncode == 0


def taken_control_port_is_said_on_stderr():
    with qv_e2e.Lan("cli") as lan:
        p = lan.peer("alice", start=False)
        holder = subprocess.Popen(
            ["ip", "netns", "exec", p.ns, sys.executable, "-c",
             "import socket,sys\n"
             "s=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
             "s.bind(('',2000))\nprint('bound',flush=True)\nsys.stdin.read()"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            assert holder.stdout.readline().strip() == "bound"
            p.start()  # stderr is read with stdout; the line comes before READY
            with p.cond:
                said = [l for l in p.lines if l and l.startswith(
                    "Quorvane: UDP port 2000 could not be opened")]
            assert said, p.lines
        finally:
            holder.stdin.close()
            holder.wait(timeout=10)


if __name__ == "__main__":
    qv_e2e.main([version_prints_and_ends, unknown_option_is_refused_with_the_usage,
                 taken_control_port_is_said_on_stderr])
