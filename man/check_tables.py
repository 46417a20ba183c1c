#!/usr/bin/env python3
"""Checks that the manual pages say what the README and the program say.

    man/check_tables.py SOURCE_DIR PARMPATCH_I IMAGE PARMPATCH

- Every table of the README whose header row is also a table's header row in
  a manual page has the same rows there, cell for cell (markup aside).
- The parameter limits of parmpatch(5) are the limits the program enforces:
  run in a temporary directory on IMAGE, parmpatch-i takes every parameter's
  Min and Max and refuses one below the Min and one above the Max (exit 54).
- The exit-code table of the parmpatch command in the README (and so in
  parmpatch(1)) has the rows that parmpatch --help prints from the
  program's one table of exit codes.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The README tables that must stand in a page too, by header.
EXPECTED_SHARED = [
    ("Program", "Firmware release", "Image it reads from the current directory"),
    ("Line", "Sets", "Checked"),
    ("What", "How it works"),
    ("Exit code", "Meaning", "What is shown last"),
    ("Key", "What it gives at a question"),
    ("Exit status", "Meaning"),
    ("Finding", "Example line", "What is said"),
]
COMMAND_EXIT_HEADER = ("Exit status", "Meaning")
PARAMETER_HEADER = ("Line", "Name", "Min", "Max")
EXIT_RANGE = 54


def squeeze(text):
    return " ".join(text.split())


def markdown_tables(path):
    """The tables of a Markdown file: lists of rows, the header row first."""
    tables, rows = [], []
    for line in open(path, encoding="utf-8").read().splitlines() + [""]:
        if line.startswith("|"):
            cells = [squeeze(c.replace("`", "")) for c in line.strip().strip("|").split("|")]
            if not all(re.fullmatch(r":?-+:?", c) for c in cells):
                rows.append(tuple(cells))
        elif rows:
            tables.append(rows)
            rows = []
    return tables


def scdoc_text(text):
    """The text of an scdoc cell without its markup: escapes taken literally,
    bold and underline marks dropped (an underscore inside a word stays)."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append(text[i + 1])
            i += 2
            continue
        if c == "*":
            pass
        elif c == "_" and not (
            i > 0 and text[i - 1].isalnum() and i + 1 < len(text) and text[i + 1].isalnum()
        ):
            pass
        else:
            out.append(c)
        i += 1
    return squeeze("".join(out))


def scdoc_tables(path):
    """The tables of an scdoc file. A table starts after an empty line with a
    line of "[", "|" or "]" and an alignment mark; then "|" starts a row, ":" a
    cell, a line starting with a blank goes on with the cell above, and an
    empty line ends the table."""
    tables, rows, in_table, after_empty = [], [], False, True
    for line in open(path, encoding="utf-8").read().splitlines() + [""]:
        if not line.strip():
            if rows:
                tables.append([tuple(scdoc_text(" ".join(c)) for c in row) for row in rows])
            rows, in_table, after_empty = [], False, True
            continue
        if not in_table and after_empty and re.match(r"[\[|\]][-\[\]<=> ]", line):
            in_table = True
            rows.append([[line[2:]]])
        elif in_table and line[0] == "|":
            rows.append([[line[2:]]])
        elif in_table and line[0] == ":":
            rows[-1].append([line[2:]])
        elif in_table and line[0] == " ":
            rows[-1][-1].append(line)
        after_empty = False
    return tables


def check_shared_tables(source):
    problems = []
    readme = {t[0]: t for t in markdown_tables(os.path.join(source, "README.md"))}
    pages = {}
    man = os.path.join(source, "man")
    for name in sorted(os.listdir(man)):
        if name.endswith(".scd"):
            for table in scdoc_tables(os.path.join(man, name)):
                pages.setdefault(table[0], (name, table))
    for header in EXPECTED_SHARED:
        if header not in readme:
            problems.append(f"README: no table with the header {header}")
        if header not in pages:
            problems.append(f"manual pages: no table with the header {header}")
    for header, table in readme.items():
        if header not in pages:
            continue
        page, page_table = pages[header]
        if table == page_table:
            continue
        problems.append(f"README and {page} differ in the table {header}:")
        readme_rows, page_rows = set(table), set(page_table)
        for row in table:
            if row not in page_rows:
                problems.append(f"  only in README: {row}")
        for row in page_table:
            if row not in readme_rows:
                problems.append(f"  only in {page}: {row}")
        if readme_rows == page_rows:
            problems.append("  (the same rows in another order)")
    return problems


def parameter_limits(source):
    for table in scdoc_tables(os.path.join(source, "man", "parmpatch.5.scd")):
        if table[0] == PARAMETER_HEADER:
            return [(row[0], int(row[2]), int(row[3])) for row in table[1:]]
    return []


def run_patch(program, image, directory, lines):
    with open(os.path.join(directory, "P.TXT"), "wb") as patch:
        patch.write("".join(line + "\r\n" for line in lines).encode())
    shutil.copy(image, os.path.join(directory, "KX122I.BIN"))
    result = subprocess.run([program, "P.TXT", "OUT"], cwd=directory, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True, timeout=60)
    return result.returncode


def check_limits(source, program, image):
    limits = parameter_limits(source)
    expected_lines = [f"PA{n:02d}" for n in range(1, 34)]
    if [line for line, _, _ in limits] != expected_lines:
        return [f"parmpatch(5): the parameter table does not list PA01 to PA33 in order: {limits}"]
    problems = []
    with tempfile.TemporaryDirectory() as directory:
        for which, index in (("Min", 1), ("Max", 2)):
            code = run_patch(program, image, directory,
                             [f"{limit[0]}={limit[index]}" for limit in limits])
            if code != 0:
                problems.append(f"the program refused the {which} values of parmpatch(5): exit {code}")
        for line, low, high in limits:
            outside = ([low - 1] if low > 0 else []) + ([high + 1] if high < 65535 else [])
            for value in outside:
                code = run_patch(program, image, directory, [f"{line}={value}"])
                if code != EXIT_RANGE:
                    problems.append(f"{line}={value}: exit {code}, not {EXIT_RANGE}: "
                                    f"parmpatch(5) gives the limits {low} to {high}")
    return problems


def help_exit_codes(command):
    """The rows of the "Exit status:" part of parmpatch --help: a code in
    column 3, its meaning from column 10, continued on indented lines."""
    text = subprocess.run([command, "--help"], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=60).stdout
    rows, inside = [], False
    for line in text.splitlines():
        if line == "Exit status:":
            inside = True
        elif inside and not line.strip():
            break
        elif inside and line.startswith("  ") and line[2] != " ":
            rows.append([line[:9].strip(), line[9:].strip()])
        elif inside and rows:
            rows[-1][1] += " " + line.strip()
    return [tuple(squeeze(cell) for cell in row) for row in rows]


def check_command_exit_codes(source, command):
    readme = {t[0]: t for t in markdown_tables(os.path.join(source, "README.md"))}
    table = readme.get(COMMAND_EXIT_HEADER)
    if table is None:
        return [f"README: no table with the header {COMMAND_EXIT_HEADER}"]
    from_help = help_exit_codes(command)
    if not from_help:
        return ["parmpatch --help shows no exit status"]
    if list(table[1:]) != from_help:
        return [f"README's exit statuses of parmpatch differ from parmpatch --help:",
                f"  README: {list(table[1:])}", f"  --help: {from_help}"]
    return []


def main():
    source, program, image, command = (os.path.abspath(a) for a in sys.argv[1:5])
    problems = (check_shared_tables(source) + check_limits(source, program, image) +
                check_command_exit_codes(source, command))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print("the pages' tables agree with the README, the parameter limits with the program, the "
          "exit statuses with parmpatch --help")
    return 0


if __name__ == "__main__":
    sys.exit(main())
