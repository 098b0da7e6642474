#!/usr/bin/env python3
# Checks that every include between the subsystems under src/ points down the layering
# drawn in docs/architecture.md; prints each one that does not and exits 1.
import pathlib
import re
import sys

# Each subsystem with the ones directly below it; what lies below those is below it too.
BELOW = {
    "platform": [],
    "shell": ["platform"],
    "xml": ["shell"],
    "http": ["shell"],
    "gateway": ["xml", "http"],
    "enrol": ["gateway"],
    "conntest": ["gateway"],
    "diagnostics": ["enrol", "conntest"],
    "ui": ["diagnostics"],
    # The command line's presentation, beside the window: nothing below includes either.
    "console": ["diagnostics"],
    "app": ["ui", "console"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def reachable(subsystem):
    found = set()
    pending = list(BELOW[subsystem])
    while pending:
        lower = pending.pop()
        if lower not in found:
            found.add(lower)
            pending.extend(BELOW[lower])
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    faults = []
    for folder in sorted(p for p in root.iterdir() if p.is_dir()):
        subsystem = folder.name
        if subsystem not in BELOW:
            faults.append(f"{folder}: not a subsystem of the layering")
            continue
        allowed = reachable(subsystem) | {subsystem}
        for source in sorted(folder.rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match.group(1) in BELOW and match.group(1) not in allowed:
                    faults.append(f"{source}:{number}: {subsystem} includes {match.group(1)}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
