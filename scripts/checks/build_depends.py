#!/usr/bin/env python3
"""Checks debian/control's Build-Depends against what a package build really
used, as a clean Debian root would: every file the traced build opened or
ran that belongs to a package must come with build-essential, the packages
every Debian root has (Essential or Priority required), or a Build-Depends
line, each with what it depends on; and every Build-Depends line must be
used. A line removed from debian/control, or a library the build picked up
from the machine without a line, makes it fail and name the files.

    python3 build_depends.py TRACE CONTROL [--admindir DIR] [--without PKG]

TRACE is the output of `strace -f -e trace=openat,open,execve -o TRACE` over
dpkg-buildpackage; DIR is the package database (/var/lib/dpkg); --without
drops a Build-Depends line first, to show what its absence would break."""
import argparse
import glob
import os
import re
import sys

CALL = re.compile(r'^(\d+)\s+(openat|open|execve)\((?:AT_FDCWD, |\d+, )?"([^"]+)".*\)\s+=\s+(\d+)')

UNFINISHED = re.compile(r"^(\d+)\s+(.*) <unfinished \.\.\.>$")
RESUMED = re.compile(r"^(\d+)\s+<\.\.\. \w+ resumed>(.*)$")

# The programs whose files the build needs: what the compilers, the linker,
# CMake and Qt's code generators read. Others read what they merely find
# (pkg-config looks through every .pc file for one it lacks, fontconfig
# through the fonts, the binutils load every plugin there is), and a clean
# root without those files builds the same.
# CMake counts for the CMake files it reads: the headers and libraries it
# looks into are probes of what a package's configuration may use.
READERS = {"cc1", "cc1plus", "collect2", "ld", "ld.bfd", "ld.gold", "as", "moc", "rcc", "uic"}
# Configuration and message catalogues every program may read if they are
# there.
PROBED = ("/etc/", "/usr/share/locale/")


def needed(program, path):
    if path.startswith(PROBED):
        return False
    if program == "cmake":
        return path.endswith(".cmake") or path.startswith("/usr/share/cmake")
    return program in READERS


def traced_paths(trace):
    """Absolute paths that the build ran, or that a reader opened, with
    success; folders are left out (many packages own a folder)."""
    program = {}
    paths = set()
    pending = {}
    with open(trace, encoding="utf-8", errors="replace") as f:
        for line in f:
            # Calls of two processes at once come in halves.
            line = line.rstrip("\n")
            half = UNFINISHED.match(line)
            if half:
                pending[half.group(1)] = half.group(2)
                continue
            rest = RESUMED.match(line)
            if rest:
                line = rest.group(1) + " " + pending.pop(rest.group(1), "") + rest.group(2)
            m = CALL.match(line)
            if not m or not m.group(3).startswith("/"):
                continue
            pid, call, path = m.group(1), m.group(2), os.path.normpath(m.group(3))
            if call == "execve":
                # CMake's trial builds look for what the system may have.
                probe = "cmTC_" in line or "CMakeScratch" in line
                program[pid] = "probe" if probe else os.path.basename(path)
            elif not needed(program.get(pid), path):
                continue
            if not os.path.isdir(path):
                paths.add(path)
    return paths


def read_status(admindir):
    """Installed packages: name -> fields (Depends, Pre-Depends, Provides,
    Essential, Priority)."""
    packages = {}
    with open(os.path.join(admindir, "status"), encoding="utf-8") as f:
        for stanza in f.read().split("\n\n"):
            fields = {}
            key = None
            for line in stanza.split("\n"):
                if line.startswith((" ", "\t")) and key:
                    fields[key] += " " + line.strip()
                elif ":" in line:
                    key, value = line.split(":", 1)
                    fields[key] = value.strip()
            if "Package" in fields and fields.get("Status", "").endswith(" installed"):
                name = fields["Package"]
                if fields.get("Architecture") not in (None, "all"):
                    fields["Qualified"] = name + ":" + fields["Architecture"]
                packages[name] = fields
    return packages


def owners(admindir, packages):
    """File -> package, from the database's file lists."""
    owned = {}
    for listing in glob.glob(os.path.join(admindir, "info", "*.list")):
        name = os.path.basename(listing)[: -len(".list")].split(":")[0]
        if name not in packages:
            continue
        with open(listing, encoding="utf-8", errors="replace") as f:
            for line in f:
                owned.setdefault(line.rstrip("\n"), name)
    return owned


def owner_of(path, owned):
    # Debian 12 merged /bin, /sbin and /lib into /usr: a file may be listed
    # under either name.
    candidates = [path]
    m = re.match(r"^/usr(/(?:bin|sbin|lib[^/]*)/.*)$", path)
    if m:
        candidates.append(m.group(1))
    m = re.match(r"^(/(?:bin|sbin|lib[^/]*)/.*)$", path)
    if m:
        candidates.append("/usr" + m.group(1))
    for c in candidates:
        if c in owned:
            return owned[c]
    return None


def alternatives(field):
    """A Depends-style field as a list of lists of package names."""
    out = []
    for group in filter(None, (g.strip() for g in field.split(","))):
        names = []
        for alt in group.split("|"):
            alt = re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", alt).strip()
            if alt:
                names.append(alt.split(":")[0])
        out.append(names)
    return out


def closure(roots, packages, provided):
    """The installed packages that roots bring, through Depends and
    Pre-Depends; for each alternative the one installed."""
    seen = set()
    todo = list(roots)
    while todo:
        name = todo.pop()
        for real in [name] if name in packages else provided.get(name, []):
            if real in seen:
                continue
            seen.add(real)
            fields = packages[real]
            for group in alternatives(fields.get("Pre-Depends", "") + "," + fields.get("Depends", "")):
                chosen = next((a for a in group if a in packages or a in provided), None)
                if chosen:
                    todo.append(chosen)
    return seen


def stands_for(name, packages, provided, owned_by):
    """The packages a Build-Depends name is: the package itself (or those
    providing it), and for one that ships no files of its own, what it
    depends on, and so on."""
    out = set()
    todo = [name]
    while todo:
        n = todo.pop()
        for real in [n] if n in packages else provided.get(n, []):
            if real in out:
                continue
            out.add(real)
            if owned_by.get(real, 0) == 0:
                for group in alternatives(packages[real].get("Depends", "")):
                    todo.extend(a for a in group if a in packages or a in provided)
    return out


def build_depends(control):
    with open(control, encoding="utf-8") as f:
        text = f.read().split("\n\n")[0]
    m = re.search(r"^Build-Depends:(.*(?:\n[ \t].*)*)", text, re.M)
    return alternatives(m.group(1).replace("\n", " ")) if m else []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("control")
    parser.add_argument("--admindir", default="/var/lib/dpkg")
    parser.add_argument("--without", action="append", default=[])
    args = parser.parse_args()

    packages = read_status(args.admindir)
    provided = {}
    for name, fields in packages.items():
        for group in alternatives(fields.get("Provides", "")):
            for virtual in group:
                provided.setdefault(virtual, []).append(name)
    lines = [g for g in build_depends(args.control) if not set(g) & set(args.without)]
    listed = []
    for group in lines:
        chosen = next((a for a in group if a in packages or a in provided), None)
        if chosen is None:
            print("build-depends: %s is not installed here" % " | ".join(group))
            return 1
        listed.append(chosen)
    base = [n for n, f in packages.items() if f.get("Essential") == "yes" or f.get("Priority") == "required"]
    allowed = closure(base + ["build-essential"] + listed, packages, provided)

    owned = owners(args.admindir, packages)
    owned_by = {}
    for path, name in owned.items():
        if not path.startswith(("/usr/share/doc", "/usr/share/lintian")) and not os.path.isdir(path):
            owned_by.setdefault(name, 0)
            owned_by[name] += 1
    used = {}
    for path in traced_paths(args.trace):
        name = owner_of(path, owned)
        if name:
            used.setdefault(name, []).append(path)

    ok = True
    for name in sorted(set(used) - allowed):
        files = sorted(used[name])
        print("build-depends: the build used %s, which no Build-Depends line brings: %s%s" % (
            name, ", ".join(files[:3]), " ..." if len(files) > 3 else ""))
        ok = False
    # A line is used when the build used its package, or, for a package
    # that only stands for others (a transitional one), one of those.
    for name in listed:
        if not stands_for(name, packages, provided, owned_by) & set(used):
            print("build-depends: %s is listed but the build used none of its files" % name)
            ok = False
    if ok:
        print("build-depends: the %d packages the build used all come with its %d lines" % (len(used), len(lines)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
