#!/usr/bin/env python3
"""Checks that each folder of the program includes only the folders below it,
and that no two files of the platform layer use each other (a cycle).

    check_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

# Folder: the folders of the project it may include (itself included).
ALLOWED = {
    "platform": {"platform"},
    "profiles": {"profiles", "platform"},
    "image": {"image", "profiles", "platform"},
    "patchfile": {"patchfile", "image", "profiles", "platform"},
    "driver": {"driver", "patchfile", "image", "profiles", "platform"},
    "command": {"command", "patchfile", "image", "profiles", "platform"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def main(root: pathlib.Path) -> int:
    problems = []
    uses = {}  # platform module -> platform modules it includes
    for folder, allowed in ALLOWED.items():
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
                top = included.split("/")[0]
                if "/" in included and top not in allowed:
                    problems.append(f"{path.relative_to(root)} includes {included}")
                if folder == "platform" and top == "platform":
                    module = pathlib.Path(included).stem
                    if module != path.stem:
                        uses.setdefault(path.stem, set()).add(module)
    for module, used in sorted(uses.items()):
        for other in sorted(used):
            if module < other and module in uses.get(other, set()):
                problems.append(f"platform/{module} and platform/{other} use each other")
    for problem in problems:
        print(problem)
    if not problems:
        print("every folder includes only the folders below it")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
