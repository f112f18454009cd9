#!/usr/bin/env python3
"""Fails when a source file includes a folder of a layer above its own.

Lowest layer first; folders on one line are one layer and may include each other. A file may
include its own layer and every layer below it, never one above. The order is written here once;
README's "Layout" describes the same map.
"""
import pathlib
import re
import sys

LAYERS = [
    ["Platform"],                                  # interfaces to the desktop, value types
    ["Platform/X11", "Platform/Wayland"],          # their X11 and Wayland implementations
    ["Platform/Session"],                          # the pick among them for the session
    ["ProgramInfo", "Localization", "Preferences"], # program facts, text lookup, preferences model
    ["Storage"],                                   # database, blobs, history store
    ["Capture", "Paste", "Hotkey"],                # what the program does
    ["UI/Panel", "UI/Settings"],                   # what draws
    ["App"],                                       # start-up, wiring, tray
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(relative_path):
    """The longest layer folder that holds relative_path, or None."""
    best = None
    for layer in LAYERS:
        for folder in layer:
            if relative_path == folder or relative_path.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
    return best


def rank_of(folder):
    for rank, layer in enumerate(LAYERS):
        if folder in layer:
            return rank
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    core = root / "src" / "QuillbankCore"
    problems = []
    for path in sorted(core.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        own_path = path.relative_to(core).as_posix()
        own = folder_of(own_path)
        if own is None:
            problems.append(f"{own_path}: its folder is in no layer of scripts/check-layers.py")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if "/" not in target:
                continue  # beside the including file: same folder
            included = folder_of(target)
            if included is None:
                problems.append(f"{own_path}:{number}: includes {target}, in no known layer")
            elif rank_of(included) > rank_of(own):
                problems.append(f"{own_path}:{number}: includes {target}: {included} is above {own}")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layers (lowest first: "
              + " < ".join("{" + ", ".join(layer) + "}" for layer in LAYERS) + ")")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
