"""The notebook-style example of docs/ runs and draws its chart."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

EXAMPLE = Path(__file__).resolve().parents[2] / "docs" / "python_example.py"


def test_example_prints_the_failing_designs_and_writes_a_png(tmp_path):
    chart = tmp_path / "chart.png"
    done = subprocess.run([sys.executable, str(EXAMPLE), str(chart)], capture_output=True, text=True,
                          timeout=120, env={**os.environ, "MPLCONFIGDIR": str(tmp_path)})
    assert done.returncode == 0, done.stderr
    assert done.stdout.count("Floating point division by zero") == 3
    assert chart.read_bytes().startswith(b"\x89PNG\r\n\x1a\n")
