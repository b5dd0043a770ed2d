#!/usr/bin/env python3
"""Runs every example of the README and of docs/ and compares what it prints
with the text shown beside it.

The rules of a checked example are written down for authors in docs/README.md;
in short:

- A fenced block marked ``console`` holds shell examples. A line that starts
  with ``$ `` is a command (continued on the next line while it ends with a
  backslash); the lines after it, up to the next command or the end of the
  block, are what it writes to standard output and standard error together.
  In that text a line ``...`` stands for any number of lines, and ``...``
  inside a line for any text. The command must exit with status 0 unless a
  comment on it says ``exit status N``.
- A fenced block marked ``python`` is a doctest. All such blocks of one
  document run in order in one namespace, with ELLIPSIS and
  NORMALIZE_WHITESPACE.
- A ``$ `` prompt or a ``>>> `` prompt anywhere else in a fenced block is an
  error: every example shown with its output is checked.

Each document's examples run in a new empty folder, in which the top-level
folders of the source tree (docs/, assets/, ...) appear as links, with the
programs of the build tree first on PATH and its Python module on PYTHONPATH,
in the C.UTF-8 locale and with SOURCE_DATE_EPOCH=0; the locale de_DE.UTF-8
(decimal mark ",") is there for examples that ask for it.
"""

from __future__ import annotations

import argparse
import dataclasses
import doctest
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ELLIPSIS = "..."
STATUS_COMMENT = re.compile(r"#.*\bexit status (\d+)")
FENCE = re.compile(r"^(\s*)(```+|~~~+)\s*([\w+-]*)")


@dataclasses.dataclass
class Block:
    language: str
    first_line: int  # line number (from 1) of the block's first content line
    lines: list[str]


@dataclasses.dataclass
class ShellExample:
    line: int
    command: str
    expected: list[str]
    status: int


@dataclasses.dataclass
class Failure:
    document: str
    line: int
    what: str

    def __str__(self) -> str:
        return f"{self.document}:{self.line}: {self.what}"


def fenced_blocks(text: str) -> list[Block]:
    blocks: list[Block] = []
    current: Block | None = None
    fence = ""
    for number, line in enumerate(text.split("\n"), start=1):
        match = FENCE.match(line)
        if current is None:
            if match:
                fence = match.group(2)
                current = Block(match.group(3).lower(), number + 1, [])
        elif match and match.group(2).startswith(fence) and not match.group(3):
            blocks.append(current)
            current = None
        else:
            current.lines.append(line)
    if current is not None:
        blocks.append(current)
    return blocks


def shell_examples(block: Block) -> list[ShellExample]:
    examples: list[ShellExample] = []
    index = 0
    lines = block.lines
    while index < len(lines):
        if not lines[index].startswith("$ "):
            index += 1
            continue
        start = index
        command = [lines[index][2:]]
        while command[-1].endswith("\\") and index + 1 < len(lines):
            index += 1
            command.append(lines[index])
        index += 1
        expected: list[str] = []
        while index < len(lines) and not lines[index].startswith("$ "):
            expected.append(lines[index])
            index += 1
        while expected and not expected[-1].strip():
            expected.pop()
        text = "\n".join(command)
        status = STATUS_COMMENT.search(command[-1])
        examples.append(ShellExample(block.first_line + start, text, expected,
                                     int(status.group(1)) if status else 0))
    return examples


def line_matches(pattern: str, actual: str) -> bool:
    if ELLIPSIS not in pattern:
        return pattern.rstrip() == actual.rstrip()
    parts = [re.escape(part) for part in pattern.rstrip().split(ELLIPSIS)]
    return re.fullmatch(".*".join(parts), actual.rstrip(), re.DOTALL) is not None


def output_matches(expected: list[str], actual: list[str]) -> bool:
    """Whether the actual lines fit the expected ones, a line '...' standing
    for any number of lines and '...' inside a line for any text."""
    memo: dict[tuple[int, int], bool] = {}

    def fits(e: int, a: int) -> bool:
        key = (e, a)
        if key in memo:
            return memo[key]
        if e == len(expected):
            result = a == len(actual)
        elif expected[e].strip() == ELLIPSIS:
            result = any(fits(e + 1, later) for later in range(a, len(actual) + 1))
        else:
            result = a < len(actual) and line_matches(expected[e], actual[a]) and fits(e + 1, a + 1)
        memo[key] = result
        return result

    return fits(0, 0)


def stray_prompts(block: Block) -> list[int]:
    if block.language == "console":
        return []
    prompt = ">>> " if block.language != "python" else None
    lines = []
    for offset, line in enumerate(block.lines):
        stripped = line.lstrip()
        if stripped.startswith("$ ") or (prompt and stripped.startswith(prompt)):
            lines.append(block.first_line + offset)
    return lines


class Runner:
    def __init__(self, source: Path, path_dirs: list[str], python_path: str | None,
                 timeout: float) -> None:
        self.source = source
        self.python_path = python_path
        self.timeout = timeout
        self.environment = dict(os.environ)
        # The interpreter that runs this check (the one the module is built for)
        # is the python3 of the examples.
        python_dir = os.path.dirname(sys.executable)
        self.environment["PATH"] = os.pathsep.join(path_dirs + [python_dir, self.environment.get("PATH", "")])
        if python_path:
            self.environment["PYTHONPATH"] = python_path
        self.environment.update({
            "LC_ALL": "C.UTF-8", "LANG": "C.UTF-8", "TZ": "UTC", "SOURCE_DATE_EPOCH": "0",
            "PYTHONDONTWRITEBYTECODE": "1", "MPLBACKEND": "Agg", "COLUMNS": "80",
        })
        self.environment.pop("LANGUAGE", None)
        self.locales: tempfile.TemporaryDirectory[str] | None = None

    def provide_comma_locale(self) -> None:
        """Compiles de_DE.UTF-8 for the examples (once; it takes seconds)."""
        if self.locales is not None or not shutil.which("localedef"):
            return
        self.locales = tempfile.TemporaryDirectory(prefix="firtree-docs-locales-")
        # localedef may warn with a non-zero status and still write the locale.
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                        os.path.join(self.locales.name, "de_DE.UTF-8")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        self.environment["LOCPATH"] = self.locales.name

    def work_folder(self, root: Path) -> Path:
        for entry in sorted(self.source.iterdir()):
            if entry.name.startswith(".") or entry.name == "build":
                continue
            (root / entry.name).symlink_to(entry)
        return root

    def check_document(self, document: Path, name: str) -> tuple[int, list[Failure]]:
        text = document.read_text(encoding="utf-8")
        if "de_DE.UTF-8" in text:
            self.provide_comma_locale()
        blocks = fenced_blocks(text)
        failures: list[Failure] = []
        count = 0
        for block in blocks:
            for line in stray_prompts(block):
                failures.append(Failure(name, line, "a prompt outside a console or python block is never checked; "
                                        "mark the block console (or python)"))
        with tempfile.TemporaryDirectory(prefix="firtree-docs-") as folder:
            work = self.work_folder(Path(folder))
            for block in blocks:
                if block.language != "console":
                    continue
                for example in shell_examples(block):
                    count += 1
                    failure = self.run_shell(example, work, name)
                    if failure:
                        failures.append(failure)
            python = [block for block in blocks if block.language == "python"
                      and any(line.lstrip().startswith(">>>") for line in block.lines)]
            if python:
                ran, python_failures = self.run_python(python, work, name)
                count += ran
                failures.extend(python_failures)
        return count, failures

    def run_shell(self, example: ShellExample, work: Path, name: str) -> Failure | None:
        try:
            completed = subprocess.run(["bash", "-c", example.command], cwd=work, env=self.environment,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, timeout=self.timeout)
        except subprocess.TimeoutExpired:
            return Failure(name, example.line, f"$ {example.command}\ndid not end within {self.timeout:g} s")
        actual = completed.stdout.decode("utf-8", "backslashreplace").split("\n")
        while actual and not actual[-1].strip():
            actual.pop()
        problems = []
        if completed.returncode != example.status:
            problems.append(f"exit status {completed.returncode}, expected {example.status}")
        if not output_matches(example.expected, actual):
            problems.append("output differs")
        if not problems:
            return None
        return Failure(name, example.line, f"$ {example.command}\n{'; '.join(problems)}\n"
                       + "--- shown\n" + "\n".join(example.expected) + "\n"
                       + "--- printed\n" + "\n".join(actual))

    def run_python(self, blocks: list[Block], work: Path, name: str) -> tuple[int, list[Failure]]:
        # One doctest per document; each block keeps its own line numbers.
        failures: list[Failure] = []
        if self.python_path is None:
            return 0, failures
        script = Path(__file__).with_name("run_doctest.py")
        arguments = [sys.executable, str(script), name]
        for block in blocks:
            arguments += [str(block.first_line), "\n".join(block.lines) + "\n"]
        completed = subprocess.run(arguments, cwd=work, env=self.environment, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=self.timeout)
        output = completed.stdout.decode("utf-8", "backslashreplace")
        match = re.search(r"^ran (\d+) examples", output, re.MULTILINE)
        ran = int(match.group(1)) if match else 0
        if completed.returncode != 0:
            failures.append(Failure(name, blocks[0].first_line, "Python examples:\n" + output))
        return ran, failures


def documents(source: Path) -> list[tuple[Path, str]]:
    found = [source / "README.md"] + sorted((source / "docs").glob("**/*.md"))
    return [(path, str(path.relative_to(source))) for path in found if path.is_file()]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", type=Path, required=True, help="the source tree")
    parser.add_argument("--path", action="append", default=[], help="a folder put first on PATH")
    parser.add_argument("--python-path", help="the folder of the built Python module")
    parser.add_argument("--timeout", type=float, default=300, help="seconds one example may take")
    parser.add_argument("files", nargs="*", type=Path, help="documents to check (default: README.md and docs/)")
    options = parser.parse_args()
    source = options.source.resolve()
    python_path = str(Path(options.python_path).resolve()) if options.python_path else None
    runner = Runner(source, [str(Path(p).resolve()) for p in options.path], python_path, options.timeout)
    chosen = [(path, str(path)) for path in options.files] if options.files else documents(source)
    total = 0
    failures: list[Failure] = []
    for path, name in chosen:
        count, found = runner.check_document(path, name)
        print(f"{name}: {count} examples, {len(found)} failing", flush=True)
        total += count
        failures.extend(found)
    for failure in failures:
        print(f"\n{failure}", flush=True)
    print(f"\n{total} examples, {len(failures)} failing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
