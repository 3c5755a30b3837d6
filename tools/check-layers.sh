#!/usr/bin/env bash
# Checks the includes of src/ against its libraries. Every folder with a CMakeLists.txt is one library (its
# subfolders without one belong to it); the libraries stand in layers, and a file may include headers of
# its own library and of the libraries its library links (directly, or publicly through those), never of a
# library in a higher layer or beside it in its own; and no two folders include each other, however
# roundabout. Usage: tools/check-layers.sh [SRC_DIR] (default: src/ of this checkout). Prints each breach
# and exits non-zero on any.
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/../src}" && pwd)

exec python3 - "$src" <<'PYTHON'
import os
import re
import sys

# Bottom up; libraries in one layer may not include each other.
LAYERS = [
    ["sorvane_utilities"],
    ["sorvane_models"],
    ["sorvane_services"],
    ["sorvane_coordinators"],
    ["sorvane_x11", "sorvane_portal"],
    ["sorvane_trayhosts"],
    ["sorvane_backends"],
    ["sorvane_actions"],
    ["sorvane_viewmodels"],
    ["sorvane_views"],
    ["sorvane_statusbar"],
    ["sorvane_cli"],
    ["sorvane_app"],
    ["sorvane"],
]
RANK = {name: rank for rank, layer in enumerate(LAYERS) for name in layer}

src = sys.argv[1]
breaches = []


def cmake_calls(text, command):
    """The argument lists of each call of `command` in a CMakeLists.txt, comments dropped."""
    text = re.sub(r"#[^\n]*", "", text)
    return [call.split() for call in re.findall(command + r"\(([^)]*)\)", text)]


def read_targets():
    """Each folder's library, the files an executable is built from, and what each target links."""
    folder_library, file_target, links = {}, {}, {}
    for folder, _, files in os.walk(src):
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as listing:
            text = listing.read()
        relative = os.path.relpath(folder, src)
        for args in cmake_calls(text, "add_library"):
            if args[1] != "INTERFACE":
                folder_library[relative] = args[0]
        for args in cmake_calls(text, "add_executable"):
            for source in args[1:]:
                file_target[os.path.normpath(os.path.join(relative, source))] = args[0]
        for args in cmake_calls(text, "target_link_libraries"):
            public = links.setdefault(args[0], {"PUBLIC": set(), "PRIVATE": set()})
            scope = "PUBLIC"
            for word in args[1:]:
                if word in ("PUBLIC", "PRIVATE", "INTERFACE"):
                    scope = "PRIVATE" if word == "PRIVATE" else "PUBLIC"
                elif word.startswith("sorvane_"):
                    public[scope].add(word)
    return folder_library, file_target, links


def target_of(path, folder_library, file_target):
    if path in file_target:
        return file_target[path]
    folder = os.path.dirname(path)
    while folder and folder not in folder_library:
        folder = os.path.dirname(folder)
    return folder_library.get(folder)


def usable(target, links):
    """The libraries whose headers `target` may include: its own links and, through them, their public ones."""
    reached = set(links.get(target, {}).get("PUBLIC", set()) | links.get(target, {}).get("PRIVATE", set()))
    pending = list(reached)
    while pending:
        for further in links.get(pending.pop(), {}).get("PUBLIC", set()) - reached:
            reached.add(further)
            pending.append(further)
    return reached | {target}


def includes():
    """(including file, included file) for every include of a header of src/, paths relative to src/."""
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                for header in re.findall(r'^\s*#\s*include\s+"([^"]+)"', source.read(), re.M):
                    if os.path.isfile(os.path.join(src, header)):
                        yield path, header


def find_cycle(edges):
    """One cycle of the folder graph as a list of folders, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for after in sorted(edges.get(node, ())):
            if state.get(after) == "open":
                return trail[trail.index(after):] + [after]
            if after not in state:
                cycle = visit(after, trail + [after])
                if cycle:
                    return cycle
        state[node] = "done"
        return None

    for start in sorted(edges):
        if start not in state:
            cycle = visit(start, [start])
            if cycle:
                return cycle
    return None


folder_library, file_target, links = read_targets()
unknown = set(folder_library.values()) - set(RANK)
if unknown:
    breaches.append(f"libraries without a layer in tools/check-layers.sh: {', '.join(sorted(unknown))}")

folder_edges = {}
for path, header in includes():
    includer = target_of(path, folder_library, file_target)
    included = target_of(header, folder_library, file_target)
    if includer is None or included is None:
        breaches.append(f"{path}: includes {header}, and one of them is in no library")
        continue
    if includer != included:
        if RANK.get(included, -1) >= RANK.get(includer, -1):
            breaches.append(f"{path}: {includer} includes {header} of {included}, a layer above or beside it")
        elif included not in usable(includer, links):
            breaches.append(f"{path}: {includer} includes {header} of {included}, which it does not link")
    if os.path.dirname(path) != os.path.dirname(header):
        folder_edges.setdefault(os.path.dirname(path), set()).add(os.path.dirname(header))

cycle = find_cycle(folder_edges)
if cycle:
    breaches.append("folders include each other: " + " -> ".join(cycle))

for breach in breaches:
    print(breach)
sys.exit(1 if breaches else 0)
PYTHON
