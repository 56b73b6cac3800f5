#!/usr/bin/env python3
"""The Build-Depends check on a small package database and build trace of
its own: a line that the build needs is missed when it is not there, a line
the build does not use is named, and what a build only probes counts for
nothing."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "checks", "build_depends.py")

# name: (fields, files)
PACKAGES = {
    "libc6": ("Priority: required", ["/usr/lib/x86_64-linux-gnu/libc.so.6"]),
    "build-essential": ("Depends: gcc", []),
    "gcc": ("", ["/usr/bin/gcc", "/usr/lib/gcc/cc1plus", "/usr/bin/ld"]),
    "libfoo1": ("", ["/usr/lib/libfoo.so.1"]),
    "foo-dev": ("Depends: libfoo1 (= 1.0)", ["/usr/include/foo.h", "/usr/lib/libfoo.so"]),
    "bar-dev": ("", ["/usr/include/bar.h"]),
    "old-bar-dev": ("Depends: bar-dev", []),
    "unused-dev": ("", ["/usr/include/unused.h"]),
    "fonts-x": ("", ["/usr/share/fonts/x.ttf"]),
    "probed-dev": ("", ["/usr/include/probed.h"]),
}

TRACE = """\
10 execve("/usr/bin/gcc", ["gcc"], 0x1 /* 3 vars */) = 0
11 execve("/usr/lib/gcc/cc1plus", ["cc1plus", "a.cpp"], 0x1 /* 3 vars */) = 0
11 openat(AT_FDCWD, "/usr/include/foo.h", O_RDONLY) = 3
11 openat(AT_FDCWD, "/usr/include/missing.h", O_RDONLY) = -1 ENOENT (No such file or directory)
11 openat(AT_FDCWD, "/usr/include/bar.h", O_RDONLY <unfinished ...>
12 execve("/usr/bin/ld", ["ld", "-o", "quorvane"], 0x1 /* 3 vars */) = 0
11 <... openat resumed>) = 4
12 openat(AT_FDCWD, "/usr/lib/libfoo.so", O_RDONLY) = 5
13 execve("/usr/bin/fc-list", ["fc-list"], 0x1 /* 3 vars */) = 0
13 openat(AT_FDCWD, "/usr/share/fonts/x.ttf", O_RDONLY) = 3
14 execve("/usr/lib/gcc/cc1plus", ["cc1plus", "CMakeFiles/CMakeScratch/cmTC_1.cpp"], 0x1) = 0
14 openat(AT_FDCWD, "/usr/include/probed.h", O_RDONLY) = 3
"""

CASES = [
    # Build-Depends, what the check must say (None: it passes)
    ("foo-dev, bar-dev", None),
    ("foo-dev", "the build used bar-dev, which no Build-Depends line brings: /usr/include/bar.h"),
    ("bar-dev", "the build used foo-dev"),
    ("foo-dev, bar-dev, unused-dev", "unused-dev is listed but the build used none of its files"),
    ("foo-dev, old-bar-dev", None),
    ("foo-dev, nowhere-dev | bar-dev", None),
]


def database(root):
    admin = os.path.join(root, "dpkg")
    os.makedirs(os.path.join(admin, "info"))
    with open(os.path.join(admin, "status"), "w") as status:
        for name, (fields, files) in PACKAGES.items():
            status.write("Package: %s\nStatus: install ok installed\nArchitecture: amd64\n" % name)
            if fields:
                status.write(fields + "\n")
            status.write("\n")
            with open(os.path.join(admin, "info", name + ":amd64.list"), "w") as listing:
                listing.write("".join(f + "\n" for f in files))
    return admin


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as root:
        admin = database(root)
        trace = os.path.join(root, "build.trace")
        with open(trace, "w") as f:
            f.write(TRACE)
        for depends, expected in CASES:
            control = os.path.join(root, "control")
            with open(control, "w") as f:
                f.write("Source: x\nBuild-Depends: %s\n\nPackage: x\n" % depends)
            run = subprocess.run([sys.executable, CHECK, trace, control, "--admindir", admin],
                                 capture_output=True, text=True)
            ok = run.returncode == 0 if expected is None else (
                run.returncode == 1 and expected in run.stdout)
            print("%s %s: %s" % ("ok  " if ok else "FAIL", depends, run.stdout.strip()))
            failed += not ok
        # A line dropped on the command line is missed as if removed.
        with open(control, "w") as f:
            f.write("Source: x\nBuild-Depends: foo-dev,\n bar-dev\n")
        run = subprocess.run([sys.executable, CHECK, trace, control, "--admindir", admin,
                              "--without", "bar-dev"], capture_output=True, text=True)
        ok = run.returncode == 1 and "bar-dev" in run.stdout
        print("%s --without bar-dev: %s" % ("ok  " if ok else "FAIL", run.stdout.strip()))
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
