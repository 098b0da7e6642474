#!/usr/bin/env python3
# The include-direction check against planted source trees: one include per case, which the
# check must pass or name as a fault.
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(sys.argv[1])

# (the including subsystem, the included one, whether the check lets it pass)
CASES = [
    ("app", "console", True),
    ("console", "diagnostics", True),
    ("console", "platform", True),
    ("shell", "console", False),
    ("enrol", "console", False),
    ("conntest", "console", False),
    ("diagnostics", "console", False),
    ("ui", "console", False),
    ("console", "ui", False),
    ("console", "app", False),
]


def run(including, included):
    with tempfile.TemporaryDirectory() as root:
        folder = pathlib.Path(root, including)
        folder.mkdir()
        (folder / "planted.cpp").write_text(f'// Planted.\n#include "{included}/x.h"\n')
        return subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)


def main():
    failures = 0
    for including, included, passes in CASES:
        result = run(including, included)
        fault = f"planted.cpp:2: {including} includes {included}"
        ok = (result.returncode == 0 and result.stdout == "") if passes else (
            result.returncode == 1 and fault in result.stdout)
        if not ok:
            failures += 1
            print(f"{including} -> {included}: expected {'pass' if passes else 'fault'}, got "
                  f"exit {result.returncode}: {result.stdout.strip()}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
