#!/usr/bin/env python3
"""Fails when the man page and the program's --help name different options
or terminal commands, and names them: the help text is the program's own
list, so the page follows it.
    python3 manpage.py PROGRAM MANPAGE"""
import re
import subprocess
import sys


def help_words(program):
    text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    words = set()
    for line in text.splitlines():
        # An option line begins with two blanks and lists one or more
        # options separated by commas; a command line begins with ':'.
        m = re.match(r"^  ((?:--|/)[a-z][a-z-]*(?:=[^\s,]+)?(?:, --[a-z][a-z-]*(?:=[^\s,]+)?)*)", line)
        if m:
            words.update(re.findall(r"(?:--|/)[a-z][a-z-]*", m.group(1)))
        if line.startswith(":"):
            # The commands before the gap that starts their description.
            head = re.split(r"\s{2,}", line)[0]
            words.update(re.findall(r"(?<!\w)(:[a-z]+)", head))
    return words


def page_words(manpage):
    words = set()
    with open(manpage, encoding="utf-8") as f:
        for line in f:
            line = line.replace("\\-", "-")
            # The option and command paragraphs: each .TP item and its .TQ
            # companions start with the option in bold.
            m = re.match(r"^\.(?:B|BI|BR) \"?((?:--|/|:)[a-z][a-z-]*)", line)
            if m:
                words.add(m.group(1))
    return words


def main():
    program, manpage = sys.argv[1:3]
    told, paged = help_words(program), page_words(manpage)
    # The page also shows the short -h and the chat commands of the typed
    # text, which --help names in passing.
    paged -= {"/help", "/msg"}
    ok = True
    for word in sorted(told - paged):
        print("in --help, not in the man page: " + word)
        ok = False
    for word in sorted(paged - told):
        print("in the man page, not in --help: " + word)
        ok = False
    if ok:
        print("man page: the %d options and commands of --help" % len(told))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
