#!/usr/bin/env python3
"""Checks that each folder of the program includes only the folders below it,
that no two files of the platform layer use each other (a cycle), and that
the system calls of the platform's table are called from its table alone.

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
    "dump": {"dump", "patchfile", "image", "profiles", "platform"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# The table of system calls: each entry "(*name)(" is a call that no other
# file of the program makes directly.
SYSTEM_CALLS_HEADER = "platform/system_calls.h"
SYSTEM_CALLS_SOURCE = "platform/system_calls.cpp"
TABLE_ENTRY = re.compile(r"\(\*(\w+)\)\(")
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)


def direct_system_calls(root: pathlib.Path) -> list:
    """The direct calls of the table's system calls outside the table."""
    names = TABLE_ENTRY.findall((root / SYSTEM_CALLS_HEADER).read_text(encoding="utf-8"))
    if not names:
        return [f"{SYSTEM_CALLS_HEADER} lists no system call"]
    # A call: the name, not part of a longer name, not a member (".name(",
    # "->name("), directly followed by its arguments; "::name(" is one too.
    call = re.compile(r"(?<![\w.>])(?:::)?\b(" + "|".join(names) + r")\(")
    problems = []
    for folder in ALLOWED:
        for path in sorted((root / folder).glob("*")):
            relative = path.relative_to(root).as_posix()
            if path.suffix not in (".h", ".cpp") or relative == SYSTEM_CALLS_SOURCE:
                continue
            code = COMMENT_OR_TEXT.sub(" ", path.read_text(encoding="utf-8"))
            for found in sorted(set(call.findall(code))):
                problems.append(f"{relative} calls {found} directly, not through the table")
    return problems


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
    problems += direct_system_calls(root)
    for problem in problems:
        print(problem)
    if not problems:
        print("every folder includes only the folders below it; system calls go through the table")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
