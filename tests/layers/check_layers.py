#!/usr/bin/env python3
"""Checks that each folder of the program includes only the folders below it,
that no files anywhere use each other (a cycle, through any number of
files), that the system calls of the platform's table are called from its
table alone, that nothing above the platform names a POSIX header, type or
call (so that another implementation of the platform can stand beside the
POSIX one), that the platform's folders (one subsystem each) use each other
without a cycle, and that the fuzz targets include nothing from tests/.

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
# The table of system calls: each entry "(*name)(" is a call that no other
# file of the program makes directly.
# The POSIX platform's table and the Windows platform's (its entries are
# "(WINAPI* Name)").
SYSTEM_CALL_TABLES = [
    ("platform/process/system_calls.h", "platform/process/system_calls.cpp",
     re.compile(r"\(\*(\w+)\)\(")),
    ("platform/process/system_calls_windows.h", "platform/process/system_calls_windows.cpp",
     re.compile(r"\(WINAPI\*\s*(\w+)\)\s*\(")),
]
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)


# What only the platform may name: the POSIX headers and types.
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>", re.MULTILINE)
POSIX_HEADERS = re.compile(
    r"^(unistd|fcntl|signal|termios|poll|dirent|pthread|term|curses|ncurses|dlfcn|pwd|grp"
    r"|spawn|syslog|sched|semaphore|strings|limits|time)\.h$|^(sys|arpa|netinet|linux)/")
POSIX_NAMES = re.compile(
    r"\b(STDIN_FILENO|STDOUT_FILENO|STDERR_FILENO|mode_t|uid_t|gid_t|pid_t|ssize_t|off_t"
    r"|dev_t|ino_t|sigset_t|termios|pollfd|DIR|dirent|O_[A-Z]+|S_IS[A-Z]+)\b|\bstruct\s+stat\b")


def source_files(folder: pathlib.Path) -> list:
    """The C++ headers and sources under the folder, in order."""
    return [path for path in sorted(folder.rglob("*")) if path.suffix in (".h", ".cpp")]


def includes_of(path: pathlib.Path) -> list:
    """What the file includes of the project ("folder/name.h")."""
    return INCLUDE.findall(path.read_text(encoding="utf-8"))


def platform_folder_cycles(root: pathlib.Path) -> list:
    """The platform's folders (one subsystem each, with a README.md that says
    what it owns) use each other without a cycle."""
    problems = []
    uses = {}
    folders = sorted(p for p in (root / "platform").iterdir() if p.is_dir())
    for folder in folders:
        if not (folder / "README.md").is_file():
            problems.append(f"platform/{folder.name} has no README.md saying what it owns")
        uses[folder.name] = set()
        for path in source_files(folder):
            for included in includes_of(path):
                parts = included.split("/")
                if parts[0] == "platform" and len(parts) == 3 and parts[1] != folder.name:
                    uses[folder.name].add(parts[1])
    for stray in sorted((root / "platform").glob("*.*")):
        if stray.suffix in (".h", ".cpp"):
            problems.append(f"{stray.relative_to(root)} belongs in a folder of its subsystem")

    def cycle_from(start, at, path):
        for other in sorted(uses.get(at, ())):
            if other == start:
                return path + [other]
            if other not in path:
                found = cycle_from(start, other, path + [other])
                if found:
                    return found
        return None

    reported = set()
    for folder in sorted(uses):
        cycle = cycle_from(folder, folder, [folder])
        if cycle and frozenset(cycle) not in reported:
            reported.add(frozenset(cycle))
            problems.append("the platform's folders use each other: " + " -> ".join(cycle))
    return problems


def posix_above_the_platform(root: pathlib.Path) -> list:
    problems = []
    for folder in ALLOWED:
        if folder == "platform":
            continue
        for path in source_files(root / folder):
            relative = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8")
            for header in SYSTEM_INCLUDE.findall(text):
                if POSIX_HEADERS.search(header):
                    problems.append(f"{relative} includes the POSIX header <{header}>")
            code = COMMENT_OR_TEXT.sub(" ", text)
            for found in sorted({m.group(0) for m in POSIX_NAMES.finditer(code)}):
                problems.append(f"{relative} names the POSIX {found}")
    return problems


def direct_system_calls(root: pathlib.Path) -> list:
    problems = []
    for header, source, entry in SYSTEM_CALL_TABLES:
        problems += direct_calls_of_table(root, header, source, entry)
    return problems


def direct_calls_of_table(root: pathlib.Path, header: str, source: str, entry) -> list:
    """The direct calls of the table's system calls outside the table."""
    names = entry.findall((root / header).read_text(encoding="utf-8"))
    if not names:
        return [f"{header} lists no system call"]
    # A call: the name, not part of a longer name, not a member (".name(",
    # "->name("), directly followed by its arguments; "::name(" is one too.
    call = re.compile(r"(?<![\w.>])(?:::)?\b(" + "|".join(names) + r")\(")
    problems = []
    for folder in ALLOWED:
        for path in source_files(root / folder):
            relative = path.relative_to(root).as_posix()
            if relative == source:
                continue
            code = COMMENT_OR_TEXT.sub(" ", path.read_text(encoding="utf-8"))
            for found in sorted(set(call.findall(code))):
                problems.append(f"{relative} calls {found} directly, not through the table")
    return problems


def file_cycles(root: pathlib.Path) -> list:
    """No two files of the program use each other, directly or through
    others: a file and its header count as one (folder/name), whatever the
    folder."""
    uses = {}
    for folder in list(ALLOWED) + ["fuzz"]:
        for path in source_files(root / folder):
            unit = path.relative_to(root).with_suffix("").as_posix()
            for included in includes_of(path):
                other = pathlib.PurePosixPath(included).with_suffix("").as_posix()
                if other != unit and (root / included).is_file():
                    uses.setdefault(unit, set()).add(other)
    problems = []
    reported = set()
    state = {}  # unit -> "open" while on the path, "done" once searched

    def visit(unit, path):
        state[unit] = "open"
        for other in sorted(uses.get(unit, ())):
            if state.get(other) == "open":
                cycle = path[path.index(other):] + [other]
                if frozenset(cycle) not in reported:
                    reported.add(frozenset(cycle))
                    problems.append("files use each other: " + " -> ".join(cycle))
            elif other not in state:
                visit(other, path + [other])
        state[unit] = "done"

    for unit in sorted(uses):
        if unit not in state:
            visit(unit, [unit])
    return problems


def tests_in_fuzz(root: pathlib.Path) -> list:
    """The fuzz targets stand on the program and on a support folder of their
    own, not on the tests."""
    problems = []
    for path in source_files(root / "fuzz"):
        for included in includes_of(path):
            if included.split("/")[0] == "tests":
                problems.append(f"{path.relative_to(root)} includes {included}")
    return problems


def main(root: pathlib.Path) -> int:
    problems = []
    for folder, allowed in ALLOWED.items():
        for path in source_files(root / folder):
            for included in includes_of(path):
                top = included.split("/")[0]
                if "/" in included and top not in allowed:
                    problems.append(f"{path.relative_to(root)} includes {included}")
    problems += direct_system_calls(root)
    problems += posix_above_the_platform(root)
    problems += platform_folder_cycles(root)
    problems += file_cycles(root)
    problems += tests_in_fuzz(root)
    for problem in problems:
        print(problem)
    if not problems:
        print("every folder includes only the folders below it; no files use each other;"
              " system calls go through the table; nothing above the platform names POSIX;"
              " the platform's folders form no cycle; fuzz/ includes nothing from tests/")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
