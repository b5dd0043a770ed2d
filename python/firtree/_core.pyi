# The types of the compiled part firtree._core (python/firtree_core.cpp and
# core_*.cpp), for type checkers. The public module converts the caller's
# values; this part checks them with the studies' own rules and limits.
from typing import Any

import numpy as np
import numpy.typing as npt

__version__: str
INPUT_FIELDS: tuple[tuple[str, str, str, str, float], ...]
RESULT_FIELDS: tuple[tuple[str, str, str], ...]
MAX_JOBS: int
MIN_SAMPLES: int
MAX_SAMPLES: int
DEFAULT_SAMPLES: int
DEFAULT_SEED: int
MAX_SEED: int
DEFAULT_STEP: float
DISTRIBUTIONS: tuple[str, ...]
QUANTILE_NAMES: tuple[str, ...]
# (text, its quantity's own unit, power of ten, the quantity's name, its units)
UNITS: tuple[tuple[str, str, int, str, str], ...]
# For tests: (check, announce, resume, give_up) holds the runs started while
# it is set at their check-th stop check (python/core_interrupt.h).
_stop_hook: tuple[int, int, int, float] | None

def calculate(numbers: list[tuple[int, float]], texts: list[tuple[int, str]],
              mark: Any) -> tuple[tuple[float, ...], list[tuple[str, str, float, str]]]: ...
def calculate_many(rows: int, numbers: list[tuple[int, npt.NDArray[np.float64]]],
                   texts: list[tuple[int, Any]], mark: Any, jobs: Any,
                   checks: bool, labels: Any = None) -> tuple[tuple[npt.NDArray[np.float64], ...], npt.NDArray[np.object_],
                                          npt.NDArray[np.object_], npt.NDArray[np.object_] | None]: ...
def parse_input_value(text: str, mark: Any, input: int | None = None) -> float: ...
def input_unit_power(input: int, unit: Any) -> int: ...
def texts_in_unit(cells: Any, input: int, unit: Any, mark: Any) -> list[Any]: ...
def format_result_value(value: float, mark: Any) -> str: ...
def sensitivity(numbers: list[tuple[int, float]], texts: list[tuple[int, str]], mark: Any,
                step: Any, jobs: Any, units: str = "") -> dict[str, Any]: ...
def tolerance(numbers: list[tuple[int, float]], texts: list[tuple[int, str]], mark: Any,
              tolerances: list[tuple[int, float | None, str | None]], samples: Any, seed: Any,
              distribution: Any, allowables: list[tuple[Any, Any]], jobs: Any,
              units: str = "") -> dict[str, Any]: ...
def solve(numbers: list[tuple[int, float]], texts: list[tuple[int, str]], mark: Any, name: Any,
          lo: str | float, hi: str | float, allowables: list[tuple[Any, Any]],
          jobs: Any, grid: list[tuple[int, float | None, str | None]] = ...,
          units: str = "") -> dict[str, Any]: ...
def optimize(numbers: list[tuple[int, float]], texts: list[tuple[int, str]], mark: Any,
             objective: str, sense: str, vary: list[tuple[int, float, float]],
             allowables: list[tuple[Any, Any]], starts: Any, seed: Any,
             jobs: Any, grid: list[tuple[int, float | None, str | None]] = ...,
             units: str = "") -> dict[str, Any]: ...
def output_units(units: str) -> list[tuple[str, str, int]]: ...

# Design files (python/core_design.cpp).
class DesignFileError(ValueError): ...
def read_design_file(path: str) -> dict[str, Any]: ...
def design_value_text(name: str, value: float, unit: str, mark: Any) -> str: ...
def write_design_file(path: str, header: list[str], inputs: list[tuple[str, str]],
                      allowables: list[tuple[str, str]], tolerances: list[tuple[str, str]],
                      vary: list[tuple[str, str]]) -> None: ...
