#!/usr/bin/python3
"""The direction of use between the rooms of src/, checked against the one table of allowed arrows.

The table is the one shown in docs/ARCHITECTURE.md, between the markers "rooms:begin" and
"rooms:end": a room, its CMake targets, the rooms it may use and the exceptions still to remove.
Every #include "..." line of src/ that reaches into another room must follow an arrow of the table,
and, given the file the build writes with each target's link list (--links), each target may link
only the rooms of its row and must link every room its row names.

Usage: rooms.py --source DIR [--links FILE]
Exit 0: all arrows allowed; 1: a forbidden arrow or a mismatch, each named on stdout.
"""

import argparse
import os
import re
import sys

BEGIN = "<!-- rooms:begin -->"
END = "<!-- rooms:end -->"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
NAME = re.compile(r"`([^`]+)`")


class Room:
    def __init__(self, path, targets, uses, exceptions):
        self.path = path
        self.targets = targets
        self.uses = uses  # rooms
        self.exceptions = exceptions  # rooms or single headers, allowed until they are removed


def read_table(doc):
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        sys.exit(f"{doc}: no table between {BEGIN} and {END}")
    rooms = {}
    for line in text.split(BEGIN, 1)[1].split(END, 1)[0].splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 4 or not cells[0].startswith("`"):
            continue  # the header, its rule, blank lines
        path = NAME.findall(cells[0])[0]
        rooms[path] = Room(path, NAME.findall(cells[1]), NAME.findall(cells[2]), NAME.findall(cells[3]))
    for room in rooms.values():
        for used in room.uses + room.exceptions:
            if room_of(used, rooms) is None:
                sys.exit(f"{doc}: {room.path} may use {used}, which is no room of the table")
    return rooms


def room_of(path, rooms):
    """The room a file or folder of the tree belongs to: the deepest room that holds it."""
    best = None
    for r in rooms:
        if path == r or path.startswith(r + "/"):
            if best is None or len(r) > len(best):
                best = r
    return best


def allowed(room, header, target_room):
    if target_room in room.uses:
        return True
    return any(e == target_room or e == header for e in room.exceptions)


def check_includes(source, rooms):
    faults = []
    src = os.path.join(source, "src")
    for folder, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), source)
            own = room_of(path, rooms)
            if own is None:
                faults.append(f"{path}: in no room of the table")
                continue
            with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    included = m.group(1)
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), included))
                    if "/" in included and os.path.exists(os.path.join(src, included)):
                        header = os.path.normpath(os.path.join("src", included))
                    elif os.path.exists(os.path.join(source, beside)):
                        header = beside
                    else:
                        continue  # written by the build (moc, uic), or a system header
                    target = room_of(header, rooms)
                    if target == own:
                        continue
                    if target is None:
                        faults.append(f"{path}:{number}: {own} -> {header}, which is in no room")
                    elif not allowed(rooms[own], header, target):
                        faults.append(f'{path}:{number}: {own} -> {target} (#include "{included}") '
                                      "is not an arrow of the table")
    return faults


def check_links(links_file, rooms):
    faults = []
    room_of_target = {t: r.path for r in rooms.values() for t in r.targets}
    linked = {r: set() for r in rooms}
    with open(links_file, encoding="utf-8") as f:
        for line in f:
            target, _, libs = line.partition(":")
            target = target.strip()
            if target not in room_of_target:
                faults.append(f"{links_file}: target {target} is in no row of the table")
                continue
            own = room_of_target[target]
            for lib in re.split(r"[;\s]+", libs.strip()):
                if lib in room_of_target and room_of_target[lib] != own:
                    linked[own].add(room_of_target[lib])
                    if not allowed(rooms[own], None, room_of_target[lib]):
                        faults.append(f"{target} links {lib}: {own} -> {room_of_target[lib]} "
                                      "is not an arrow of the table")
    for room in rooms.values():
        if not room.targets:
            continue
        for used in room.uses:
            if used in linked[room.path] or not rooms[used].targets:
                continue
            faults.append(f"{room.path} may use {used}, but none of {', '.join(room.targets)} links "
                          f"{', '.join(rooms[used].targets)}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--links")
    args = parser.parse_args()
    rooms = read_table(os.path.join(args.source, "docs", "ARCHITECTURE.md"))
    faults = check_includes(args.source, rooms)
    if args.links:
        faults += check_links(args.links, rooms)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} arrow(s) outside the table in docs/ARCHITECTURE.md")
        return 1
    print(f"all includes and links of {len(rooms)} rooms follow the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
