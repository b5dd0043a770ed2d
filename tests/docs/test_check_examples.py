"""The example checker itself: which documents pass and which fail."""

import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

CHECKER = Path(__file__).with_name("check_examples.py")
SOURCE = Path(__file__).resolve().parents[2]

FENCE = "```"


def console(*lines: str) -> str:
    return "\n".join([FENCE + "console", *lines, FENCE, ""])


def python(*lines: str) -> str:
    return "\n".join([FENCE + "python", *lines, FENCE, ""])


# (name, document, passes, a text the report must hold)
CASES = [
    ("output as shown", console("$ printf 'a\\nb\\n'", "a", "b"), True, "1 examples, 0 failing"),
    ("no output", console("$ true"), True, "1 examples"),
    ("one line differs", console("$ printf 'a\\nb\\n'", "a", "c"), False, "output differs"),
    ("a line missing", console("$ printf 'a\\nb\\n'", "a"), False, "output differs"),
    ("a line too many", console("$ printf 'a\\n'", "a", "b"), False, "output differs"),
    ("standard error counts", console("$ echo oops >&2", "oops"), True, "0 failing"),
    ("'...' stands for lines", console("$ seq 1 5", "1", "...", "5"), True, "0 failing"),
    ("'...' for no line", console("$ seq 1 2", "1", "...", "2"), True, "0 failing"),
    ("'...' keeps the lines around it", console("$ seq 1 5", "1", "...", "4"), False, "output differs"),
    ("'...' inside a line", console("$ echo 'key=12345;'", "key=1...;"), True, "0 failing"),
    ("'...' inside a line must fit", console("$ echo 'key=12345;'", "key=2...;"), False, "output differs"),
    ("a failing command", console("$ false"), False, "exit status 1, expected 0"),
    ("the status it says", console("$ sh -c 'echo no; exit 3'   # exit status 3", "no"), True, "0 failing"),
    ("another status than it says", console("$ true   # exit status 1"), False, "exit status 0, expected 1"),
    ("a command continued", console("$ echo a \\", "    b", "a b"), True, "0 failing"),
    ("two commands", console("$ echo a", "a", "", "$ echo b", "b"), True, "2 examples, 0 failing"),
    ("a file kept between commands", console("$ echo x > f", "$ cat f", "x"), True, "0 failing"),
    ("a prompt in an unchecked block", FENCE + "sh\n$ echo a\na\n" + FENCE + "\n", False, "never checked"),
    ("a shell block without prompts", FENCE + "sh\nmake all\n" + FENCE + "\n", True, "0 examples"),
    ("a doctest", python(">>> 1 + 1", "2"), True, "1 examples, 0 failing"),
    ("a doctest that fails", python(">>> 1 + 1", "3"), False, "Python examples"),
    ("blocks share names", python(">>> x = [1, 2, 3]") + "text\n" + python(">>> x", "[1,  2, 3]"),
     True, "2 examples, 0 failing"),
    ("doctest ellipsis", python(">>> list(range(20))", "[0, 1, ..., 19]"), True, "0 failing"),
    ("a doctest prompt in a text block", FENCE + "\n>>> 1\n1\n" + FENCE + "\n", False, "never checked"),
]


@pytest.mark.parametrize("name,document,passes,report", CASES, ids=[case[0] for case in CASES])
def test_checker(tmp_path, name, document, passes, report):
    page = tmp_path / "page.md"
    page.write_text("# A page\n\n" + document, encoding="utf-8")
    completed = subprocess.run(
        [sys.executable, str(CHECKER), "--source", str(SOURCE), "--python-path", str(tmp_path), str(page)],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    assert (completed.returncode == 0) == passes, completed.stdout
    assert report in completed.stdout


def test_a_failure_names_its_line(tmp_path):
    page = tmp_path / "page.md"
    page.write_text("# A page\n\ntext\n\n" + console("$ echo a", "b"), encoding="utf-8")
    completed = subprocess.run([sys.executable, str(CHECKER), "--source", str(SOURCE), str(page)],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    assert f"{page}:6: $ echo a" in completed.stdout


@pytest.mark.skipif("FIRTREE_DOCS_PATH" not in os.environ, reason="needs the built programs")
def test_breaking_an_example_of_the_readme_fails(tmp_path):
    readme = (SOURCE / "README.md").read_text(encoding="utf-8")
    # The first digit shown in the output of the first shell example.
    block = readme.index(FENCE + "console")
    output = readme.index("\n", readme.index("\n$ ", block) + 1) + 1
    digit = re.compile(r"\d").search(readme, output)
    broken = readme[:digit.start()] + str((int(digit.group()) + 1) % 10) + readme[digit.end():]
    for text, passes in ((readme, True), (broken, False)):
        page = tmp_path / "README.md"
        page.write_text(text, encoding="utf-8")
        arguments = [sys.executable, str(CHECKER), "--source", str(SOURCE), str(page)]
        for folder in os.environ["FIRTREE_DOCS_PATH"].split(os.pathsep):
            arguments += ["--path", folder]
        if "FIRTREE_DOCS_PYTHONPATH" in os.environ:
            arguments += ["--python-path", os.environ["FIRTREE_DOCS_PYTHONPATH"]]
        completed = subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   timeout=600)
        assert (completed.returncode == 0) == passes, completed.stdout
