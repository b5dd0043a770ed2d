"""Checks of the arguments before they reach the compiled part.

Every mistake a caller can make with names, types, lengths or values becomes
a TypeError or ValueError that names the input (and the row) here, so the
compiled part only ever sees finite float64 columns and sequences of str.
"""

from __future__ import annotations

import math
import numbers
from collections.abc import Mapping
from typing import Any

import numpy as np
import numpy.typing as npt

from . import _core

INPUT_NAMES: tuple[str, ...] = tuple(field[0] for field in _core.INPUT_FIELDS)
_INDEX = {name: index for index, name in enumerate(INPUT_NAMES)}


def check_mark(mark: Any) -> str:
    """The decimal mark: one printable ASCII character other than a digit, a sign or E."""
    if not isinstance(mark, str):
        raise TypeError(f"the decimal mark must be a str, not {type(mark).__name__}")
    if len(mark) != 1 or not "!" <= mark <= "~" or mark in "0123456789+-eE":
        raise ValueError(f"the decimal mark must be one printable ASCII character other than "
                         f"a digit, a sign or E, not {mark!r}")
    return mark


#: The most worker threads a call may ask for, as firtree-calc's --jobs.
MAX_JOBS = 1024


def check_jobs(jobs: Any) -> int:
    """The worker threads asked for: None (every processor) or 1 to MAX_JOBS."""
    if jobs is None:
        return 0
    if isinstance(jobs, bool) or not isinstance(jobs, numbers.Integral):
        raise TypeError(f"jobs must be None or an int, not {type(jobs).__name__}")
    count = int(jobs)
    if not 1 <= count <= MAX_JOBS:
        raise ValueError(f"jobs must be from 1 to {MAX_JOBS:,} (or None for every processor), "
                         f"not {count:,}")
    return count


def input_index(name: Any) -> int:
    """The read-order index of an input name; ValueError for any other name."""
    index = _INDEX.get(name) if isinstance(name, str) else None
    if index is None:
        raise ValueError(f"unknown input {name!r}; the inputs are {', '.join(INPUT_NAMES)}")
    return index


def _where(name: str, row: int | None) -> str:
    return f"input {name!r}" if row is None else f"input {name!r}, row {row}"


def number(name: str, value: Any, row: int | None = None) -> float:
    """A number given for an input, as the double it is: finite, not a bool."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{_where(name, row)}: expected a str or a real number, "
                        f"got {type(value).__name__}")
    try:
        result = float(value)
    except OverflowError:
        raise OverflowError(f"{_where(name, row)}: {value} is beyond the double range") from None
    if not math.isfinite(result):
        raise ValueError(f"{_where(name, row)}: {result} is no value a design can have "
                         f"(give a finite number)")
    return result


def split_values(values: Mapping[str, Any]) -> tuple[list[tuple[int, float]], list[tuple[int, str]]]:
    """One design's values, by read-order index: (numbers, texts)."""
    numbers_: list[tuple[int, float]] = []
    texts: list[tuple[int, str]] = []
    for name, value in values.items():
        index = input_index(name)
        if isinstance(value, str):
            texts.append((index, str(value)))
        else:
            numbers_.append((index, number(name, value)))
    return numbers_, texts


# Rows checked at a time: a Ctrl-C waits for one slice at most, not for a
# whole column of millions.
_SLICE = 1 << 20


def _finite_column(name: str, values: npt.NDArray[np.float64]) -> npt.NDArray[np.float64]:
    for start in range(0, len(values), _SLICE):
        finite = np.isfinite(values[start:start + _SLICE])
        if not finite.all():
            row = start + int(np.argmin(finite))
            raise ValueError(f"{_where(name, row)}: {values[row]} is no value a design can have "
                             f"(give a finite number)")
    return values


def column(name: str, cells: Any) -> npt.NDArray[np.float64] | list[str] | tuple[str, ...]:
    """A column of one input: a float64 array of finite numbers, or a sequence of str."""
    if isinstance(cells, (str, bytes)) or not hasattr(cells, "__len__"):
        raise TypeError(f"input {name!r}: expected a column (a sequence or an array), "
                        f"got {type(cells).__name__}")
    if not isinstance(cells, np.ndarray) and hasattr(cells, "to_numpy"):
        cells = cells.to_numpy()  # a pandas Series or Index
    if isinstance(cells, np.ndarray):
        if cells.ndim != 1:
            raise ValueError(f"input {name!r}: expected a one-dimensional column, "
                             f"got an array of shape {cells.shape}")
        kind = cells.dtype.kind
        if kind in "iuf":
            return _finite_column(name, np.ascontiguousarray(cells, dtype=np.float64))
        if kind == "U":
            texts: list[str] = cells.tolist()
            return texts
        if kind != "O":
            raise TypeError(f"input {name!r}: expected numbers or str, got an array of {cells.dtype}")
        cells = cells.tolist()
    if len(cells) == 0:
        return np.empty(0, dtype=np.float64)
    first = cells[0]
    if isinstance(first, str):
        return cells if isinstance(cells, (list, tuple)) else list(cells)  # each cell is checked to be a str
    array = np.asarray(cells) if isinstance(first, numbers.Real) and not isinstance(first, bool) else None
    if array is not None and array.ndim == 1 and array.dtype.kind in "iuf":
        return _finite_column(name, np.ascontiguousarray(array, dtype=np.float64))
    # Mixed or unusable cells: name the first one that is no number.
    for row, cell in enumerate(cells):
        if isinstance(cell, str):
            raise TypeError(f"{_where(name, row)}: a column holds numbers or texts, not both "
                            f"(row 0 is a number, this row a str)")
    return np.array([number(name, cell, row) for row, cell in enumerate(cells)], dtype=np.float64)


def columns_of(columns: Any) -> tuple[int, list[tuple[int, npt.NDArray[np.float64]]], list[tuple[int, Any]]]:
    """The columns of many designs, by read-order index: (rows, numbers, texts)."""
    if not hasattr(columns, "keys") or not hasattr(columns, "__getitem__"):
        raise TypeError(f"expected a mapping of input names to columns (a dict or a pandas "
                        f"DataFrame), got {type(columns).__name__}")
    names = list(columns.keys())
    if not names:
        raise ValueError("no input columns given: name at least one input")
    numbers_: list[tuple[int, npt.NDArray[np.float64]]] = []
    texts: list[tuple[int, Any]] = []
    lengths: dict[str, int] = {}
    for name in names:
        index = input_index(name)
        cells = column(name, columns[name])
        lengths[name] = len(cells)
        (numbers_ if isinstance(cells, np.ndarray) else texts).append((index, cells))
    if len(set(lengths.values())) > 1:
        listed = ", ".join(f"{name} has {length}" for name, length in lengths.items())
        raise ValueError(f"the columns differ in length: {listed}")
    return lengths[names[0]], numbers_, texts
