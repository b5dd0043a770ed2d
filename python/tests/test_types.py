"""The module's types, as mypy --strict sees them: the two examples in docs/
pass, and calls that break the types are caught (so the types are not Any)."""

from __future__ import annotations

import os
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
CONFIG = ROOT / "python" / "mypy.ini"

WRONG_USES = '''\
import firtree
firtree.calculate(mark=1)
firtree.calculate_many({"B2": [0.15]}, jobs="2")
stress: str = firtree.calculate()["ToothBending"]
firtree.tolerance({"e1": 1e-5}, samples=1.5)
firtree.solve("B2", 0.05, 0.5)
'''


def mypy(*files: str | Path) -> subprocess.CompletedProcess[str]:
    """mypy --strict with the module of this build tree (PYTHONPATH) on MYPYPATH."""
    environment = dict(os.environ, MYPYPATH=os.environ.get("PYTHONPATH", ""))
    cache = os.environ.get("FIRTREE_MYPY_CACHE") or os.path.join(tempfile.gettempdir(), "firtree-mypy")
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--config-file", str(CONFIG),
                           "--cache-dir", cache, *map(str, files)],
                          capture_output=True, text=True, env=environment, timeout=600)


def test_the_examples_pass_mypy_strict():
    done = mypy(ROOT / "docs" / "python_example.py", ROOT / "docs" / "dask_study.py")
    assert done.returncode == 0, done.stdout + done.stderr
    assert "Success: no issues found in 2 source files" in done.stdout


def test_calls_against_the_types_are_caught(tmp_path):
    wrong = tmp_path / "wrong.py"
    wrong.write_text(WRONG_USES)
    done = mypy(wrong)
    assert done.returncode == 1
    lines = sorted({int(line.split(":")[1]) for line in done.stdout.splitlines()
                    if line.startswith(str(wrong)) and ": error:" in line})
    assert lines == [2, 3, 4, 5, 6], done.stdout
