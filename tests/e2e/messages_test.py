"""Text messages, receipts, chat lines and chat commands between whole
copies of the program in network namespaces."""
import os
import re
import subprocess
import sys

import qv_e2e
from qv_e2e import Lan

ROW_ADD = r"^ROW\+ %s icon=0 checked=0 %s$"
TIME = r"\[\d\d:\d\d:\d\d\]"


def with_settings(peer, text):
    """Makes the peer start with extra settings sections."""
    plain = peer.write_settings

    def write(nick):
        plain(nick)
        with open(os.path.join(peer.appdir, "Quorvane.conf"), "ab") as f:
            f.write(text.replace("\n", "\r\n").encode("cp1251"))

    peer.write_settings = write
    return peer


def with_log(peer, enabled):
    return with_settings(peer, "[Logs]\nEnableMessages=%s\n\n" % ("TRUE" if enabled else "FALSE"))


def log_of(peer):
    path = os.path.join(peer.appdir, "Logs", "Messages.txt")
    with open(path, "rb") as f:
        return f.read().decode("cp1251")


def meet(peers):
    for p in peers:
        p.expect_all([ROW_ADD % (q.ip, re.escape(q.nick)) for q in peers if q is not p])


def message_to_two_ticked_peers_and_receipts():
    with Lan("msg") as lan:
        a = with_log(lan.peer("alice", start=False), True)
        a.start()
        b = with_log(lan.peer("bob", start=False), True)
        b.start()
        c = with_log(lan.peer("carol", start=False), False)
        c.start()
        meet([a, b, c])
        a.send(":check %s" % b.ip)
        a.send(":check %s" % c.ip)
        a.expect(r"^ROW~ %s icon=0 checked=1 carol$" % c.ip)
        a.send(":send lunch {at} one\\two")
        a.expect(r"^CHAT teal %s <alice> lunch \{at\} one\\two$" % TIME)
        for p in (b, c):
            p.expect_all([r"^NOTIFY message Message from alice: lunch \{at\} one\\two$",
                          r"^MESSAGE 1\\1 %s alice: lunch \{at\} one\\two$" % a.ip,
                          r"^CHAT teal %s <alice> lunch \{at\} one\\two$" % TIME])
        a.expect_all([r"^CHAT green  %s receive message$" % q for q in ("bob", "carol")])
        a.expect(r"^STATUS  (bob|carol) \(10\.99\.0\.\d\) receive message$")

        # The log: bob logs the message, alice both receipts, carol nothing.
        for p in (a, b, c):
            p.send(":exit")
            p.expect(r"^EXIT$")
            p.wait_exit()
        assert re.search(r"\[\d\d:\d\d:\d\d\] <alice> lunch \{at\} one\\two\r\n", log_of(b)), log_of(b)
        for who, ip in (("bob", b.ip), ("carol", c.ip)):
            assert "] Receive message %s (%s)\r\n" % (who, ip) in log_of(a), log_of(a)
        assert "alice" not in log_of(c) and "Quorvane started!" in log_of(c), log_of(c)


def chat_lines_and_msg_by_nick_or_address():
    with Lan("chat") as lan:
        a = lan.peer("alice")
        b = lan.peer("Bob Smith")
        c = lan.peer("carol")
        meet([a, b, c])
        a.send("hello everybody")
        a.expect(r"^CHAT navy %s <alice> hello everybody$" % TIME)
        for p in (b, c):
            # The terminal prints the notice a window would show the desktop.
            p.expect(r"^NOTIFY chat Chat: alice: hello everybody$")
            p.expect(r"^CHAT navy %s <alice> hello everybody$" % TIME)

        a.send('/msg "Bob Smith" hi Bob')
        b.expect(r"^MESSAGE 1\\1 %s alice:  hi Bob$" % a.ip)
        a.send("/msg %s to the address" % c.ip)
        c.expect(r"^MESSAGE 1\\1 %s alice: to the address$" % a.ip)
        a.expect_all([r"^CHAT green  Bob Smith receive message$", r"^CHAT green  carol receive message$"])

        a.send("/msg bob")
        a.expect(r"^CHAT red Command syntax error:  /MSG\.$")
        a.send("/HELP")
        a.expect(r"^CHAT red Unknown command: /HELP\.$")
        a.send("/help")
        a.expect(r"^CHAT red Available commands:$")


# Sends one chat line from a namespace where no copy runs yet, and waits
# there for the WhoIsThere that the line must draw.
GHOST = r"""
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
s.bind(("0.0.0.0", 2000))
s.settimeout(1.0)
s.sendto(b"ChatMessage main who am I?", (sys.argv[1], 2000))
deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    try:
        data, (host, _) = s.recvfrom(4096)
    except socket.timeout:
        continue
    if host == sys.argv[1] and data.startswith(b"WhoIsThere"):
        print("WHOISTHERE")
        sys.exit(0)
sys.exit(1)
"""


def unknown_chat_sender_is_asked_who_it_is():
    with Lan("who") as lan:
        a = lan.peer("alice")
        ghost = lan.peer("carol", start=False)
        out = subprocess.run(["ip", "netns", "exec", ghost.ns, sys.executable, "-c", GHOST, a.ip],
                             stdout=subprocess.PIPE, timeout=60)
        assert out.stdout.strip() == b"WHOISTHERE", out
        a.expect(r"^CHAT navy %s <%s> who am I\?$" % (TIME, re.escape(ghost.ip)))
        # Once the sender runs the program and answers, its nick is shown.
        ghost.start()
        a.expect(ROW_ADD % (ghost.ip, "carol"))
        ghost.send("known now")
        a.expect(r"^CHAT navy %s <carol> known now$" % TIME)


def russian_texts_in_chat_lines():
    with Lan("ru") as lan:
        a = with_settings(lan.peer("alice", start=False), "[View]\nLanguage=QV_ru.lng\n\n")
        a.start()
        b = lan.peer("bob")
        meet([a, b])
        a.send("/foo")
        a.expect(r"^CHAT red Неизвестная команда: /foo\.$")
        b.send('/msg "alice" привет')
        a.expect(r"^MESSAGE 1\\1 %s bob:  привет$" % b.ip)
        b.expect(r"^CHAT green  alice receive message$")
        # The voice status texts come from the same file as the chat texts.
        a.send(":talk")
        a.expect(r"^STATUS Пользователь не выбран!$")


if __name__ == "__main__":
    qv_e2e.main([message_to_two_ticked_peers_and_receipts, chat_lines_and_msg_by_nick_or_address,
                 unknown_chat_sender_is_asked_who_it_is, russian_texts_in_chat_lines])
