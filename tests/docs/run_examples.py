#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs the examples of the manual's pages and checks that each prints what
the page shows.

An example is a fenced block marked ```console. In it, a line starting with
"$ " is a command; a command whose line ends with a backslash goes on to the
next line, as in the shell. The lines after a command, up to the next
command or the end of the block, are what it prints: standard output and
standard error together, as a terminal shows them. A command that exits
with another status than 0 ends its output with the line "[exit status N]".
Lines are compared without their trailing blanks. Every other block (```sh,
```c, a block with no language) only shows syntax and is left alone. A
block right after the line "<!-- needs PACKAGE -->" runs only where that
Debian package is there (opense-basic, whose Spectrum ROM loading tapes
runs; cbios, whose MSX BIOS the MSX machine runs); elsewhere its examples
are skipped, and the runner says so.

The commands run in bash, one after the other, in a scratch folder made for
each page: it holds copies of samples/, tests/golden/fixtures/,
tests/fixtures/inputs/, tests/fixtures/banks/, include/ and scripts/ as the
repository has them, and of the built module in build/lib/, so that a
page's paths are the repository's.
Files a command writes stay there for the page's later commands. "dir80" is
the built program, found first on PATH.

    run_examples.py --source DIR --dir80 PROGRAM --library-dir DIR PAGE...

Each failing example is reported as PAGE:LINE with a diff of what the page
shows against what the command printed; the exit status is then 1. With
DIR80_RECORD=1 in the environment, each page is rewritten instead with what
its commands printed, for review as a diff.
"""

import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

# The folders of the repository that examples read, copied for each page.
COPIED_FOLDERS = ["samples", "tests/golden/fixtures", "tests/fixtures/inputs", "tests/fixtures/banks",
                  "include", "scripts"]
FENCE = re.compile(r"^(\s*)(`{3,}|~{3,})\s*(\S*)")
SECONDS_PER_COMMAND = 120


@dataclass
class Example:
    line: int  # where the command starts on the page, from 1
    command: str
    expected: list = field(default_factory=list)
    output_line: int = 0  # where its output starts on the page, from 1
    indent: str = ""


class PageError(Exception):
    """A console block that does not follow the convention."""


def closes(line, fence):
    """Whether a line closes the block that fence opened: the same character,
    at least as many times."""
    mark = line.strip()
    return len(mark) >= len(fence) and set(mark) == {fence[0]}


# What a block may need, and how to tell it is there.
NEEDS = {
    "opense-basic": lambda: Path(os.environ.get("DIR80_SPECTRUM_ROMS") or
                                 "/usr/share/spectrum-roms", "opense.rom").exists(),
    "cbios": lambda: Path("/usr/share/cbios/cbios_main_msx1.rom").exists(),
}
NEEDS_LINE = re.compile(r"^\s*<!-- needs (\S+) -->\s*$")


def needs_before(lines, number):
    """The package the line before lines[number] says a block needs, if any."""
    marked = NEEDS_LINE.match(lines[number - 1]) if number > 0 else None
    if not marked:
        return None
    if marked.group(1) not in NEEDS:
        raise PageError(f"{number}: no way to tell whether {marked.group(1)} is there")
    return marked.group(1)


def console_blocks(lines):
    """Yields (first line number, indent, lines, what it needs) of each
    ```console block."""
    number = 0
    while number < len(lines):
        opening = FENCE.match(lines[number])
        number += 1
        if not opening:
            continue
        needs = needs_before(lines, number - 1)
        indent, fence, language = opening.groups()
        start = number
        while number < len(lines) and not closes(lines[number], fence):
            number += 1
        if number == len(lines):
            raise PageError(f"{start}: the block opened here is never closed")
        if language == "console":
            # A block inside a list item is indented as the item is.
            yield start + 1, indent, [line[len(indent):] if line.startswith(indent) else line
                                      for line in lines[start:number]], needs
        number += 1


def examples_of(first_line, indent, block):
    examples = []
    continuing = False
    for offset, text in enumerate(block):
        if continuing:
            examples[-1].command += "\n" + text
            examples[-1].output_line += 1
            continuing = text.endswith("\\")
        elif text.startswith("$ "):
            examples.append(Example(first_line + offset, text[2:], [], first_line + offset + 1,
                                    indent))
            continuing = text.endswith("\\")
        elif examples:
            examples[-1].expected.append(text.rstrip())
        elif text.strip():
            raise PageError(f"{first_line + offset}: a console block must start with a command "
                            "('$ ' and the command)")
    if not examples:
        raise PageError(f"{first_line}: a console block with no command")
    return examples


def make_scratch(folder, source, library_dir):
    for name in COPIED_FOLDERS:
        shutil.copytree(source / name, folder / name, symlinks=True)
    (folder / "build" / "lib").mkdir(parents=True)
    for library in library_dir.glob("libdir80.so*"):
        shutil.copy2(library, folder / "build" / "lib", follow_symlinks=False)


PROGRESS = re.compile(r"dir80: (emulating from 0x[0-9a-f]+: [0-9]+ of [0-9]+ T-states"
                      r"|loading .*: block [0-9]+ of [0-9]+, [0-9.]+ s of tape)$")


def run(example, folder, environment):
    try:
        done = subprocess.run(["/bin/bash", "-c", example.command], cwd=folder, env=environment,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=SECONDS_PER_COMMAND)
    except subprocess.TimeoutExpired:
        return [f"(still running after {SECONDS_PER_COMMAND} seconds)"]
    printed = [line.rstrip() for line in done.stdout.decode("utf-8", "replace").splitlines()]
    # A run that takes more than a second tells its progress, as a busy
    # machine may make any run do; the page shows none.
    printed = [line for line in printed if not PROGRESS.match(line)]
    if done.returncode != 0:
        printed.append(f"[exit status {done.returncode}]")
    return printed


def check_page(page, name, source, library_dir, environment):
    """Returns the number of examples and the reports of those that fail."""
    lines = page.read_text(encoding="utf-8").splitlines()
    try:
        examples = [(example, needs) for start, indent, block, needs in console_blocks(lines)
                    for example in examples_of(start, indent, block)]
    except PageError as error:
        return 0, [f"{name}:{error}"]
    missing = {needs for _, needs in examples if needs and not NEEDS[needs]()}
    skipped = [example for example, needs in examples if needs in missing]
    if skipped:
        plural = "" if len(skipped) == 1 else "s"
        print(f"{name}: skipped {len(skipped)} example{plural}: "
              f"{', '.join(sorted(missing))} not installed")
    examples = [example for example, needs in examples if needs not in missing]
    reports = []
    recorded = {}  # the first output line of an example: (its line count, what was printed)
    with tempfile.TemporaryDirectory(prefix="dir80-docs-") as scratch:
        folder = Path(scratch)
        make_scratch(folder, source, library_dir)
        environment = dict(environment, HOME=scratch)
        for example in examples:
            printed = run(example, folder, environment)
            expected = example.expected
            while expected and not expected[-1]:
                expected = expected[:-1]
            if printed == expected:
                continue
            if os.environ.get("DIR80_RECORD") == "1":
                recorded[example.output_line] = (len(example.expected),
                                                 [example.indent + line if line else line
                                                  for line in printed])
                continue
            diff = difflib.unified_diff(expected, printed, lineterm="",
                                        fromfile=f"{name}:{example.line + 1} (the page)",
                                        tofile="what the command printed")
            reports.append(f"{name}:{example.line}: $ {example.command}\n" + "\n".join(diff))
    if recorded:
        print(f"{name}: rewrote {len(recorded)} examples")
        rewritten = []
        number = 1
        while number <= len(lines):
            if number in recorded:
                count, printed = recorded.pop(number)
                rewritten.extend(printed)
                number += count
            else:
                rewritten.append(lines[number - 1])
                number += 1
        page.write_text("\n".join(rewritten) + "\n", encoding="utf-8")
    return len(examples), reports


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", type=Path, required=True, help="the repository")
    parser.add_argument("--dir80", type=Path, required=True, help="the built program")
    parser.add_argument("--library-dir", type=Path, required=True,
                        help="the folder of the built libdir80.so")
    parser.add_argument("pages", nargs="+", type=Path)
    options = parser.parse_args()
    source = options.source.resolve()

    environment = dict(os.environ, LC_ALL="C",
                       PATH=f"{options.dir80.resolve().parent}{os.pathsep}{os.environ['PATH']}")
    failures = 0
    for page in options.pages:
        page = page.resolve()
        name = str(page.relative_to(source)) if page.is_relative_to(source) else str(page)
        count, reports = check_page(page, name, source, options.library_dir.resolve(),
                                    environment)
        for report in reports:
            print(report, end="\n\n")
        failures += len(reports)
        print(f"{name}: {count} examples, {len(reports)} not as the page shows them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
