"""The design studies: sensitivity, tolerances, solving for a dimension.

Each takes a design as ``calculate`` does (a mapping and/or keyword values,
texts read with ``mark``, numbers used as they are, inputs not given at their
default values), runs on the compiled studies without the interpreter lock
and returns plain data: dicts keyed by input and stress names, floats, and
float64 arrays for Monte Carlo samples.
"""

from __future__ import annotations

import math
import numbers
from collections.abc import Mapping
from typing import Any

from . import _columns, _core

_RESULT_INDEX = {field[0]: index for index, field in enumerate(_core.RESULT_FIELDS)}


def design_values(function: str, inputs: Any, named: Mapping[str, Any]) -> dict[str, Any]:
    """The design's values from the positional mapping and the keywords."""
    values: dict[str, Any] = {}
    if inputs is not None:
        if not isinstance(inputs, Mapping):
            raise TypeError(f"inputs must be a mapping of input names to values, "
                            f"not {type(inputs).__name__}")
        values.update(inputs)
    for name, value in named.items():
        if name in values:
            raise TypeError(f"input {name!r} is given twice")
        if name not in _columns.INPUT_NAMES:
            raise TypeError(f"{function}() got an unexpected keyword argument {name!r}; "
                            f"the inputs are {', '.join(_columns.INPUT_NAMES)}")
        values[name] = value
    return values


def _positive_number(what: str, value: Any) -> float:
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{what} must be a real number, not {type(value).__name__}")
    number = float(value)
    if not math.isfinite(number) or number <= 0:
        raise ValueError(f"{what} must be a positive finite number, not {value!r}")
    return number


def allowables_of(allowables: Any, *, required: bool) -> list[tuple[int, float]]:
    """Allowable stresses in Pa by result name (``{"SectionTotal": 100e6}``)."""
    if allowables is None:
        if required:
            raise ValueError("allowables are needed: give at least one, e.g. "
                             "allowables={'SectionTotal': 100e6}")
        return []
    if not isinstance(allowables, Mapping):
        raise TypeError(f"allowables must be a mapping of result names to stresses in Pa, "
                        f"not {type(allowables).__name__}")
    if required and not allowables:
        raise ValueError("allowables are needed: give at least one, e.g. "
                         "allowables={'SectionTotal': 100e6}")
    limits = []
    for name, value in allowables.items():
        index = _RESULT_INDEX.get(name) if isinstance(name, str) else None
        if index is None:
            raise ValueError(f"unknown result {name!r} in allowables; the results are "
                             f"{', '.join(_RESULT_INDEX)}")
        limits.append((index, _positive_number(f"the allowable of {name}", value)))
    return limits


def tolerances_of(tolerances: Any) -> list[tuple[int, float | None, str | None]]:
    """Half-widths by input name: a number in the input's unit, or a text
    (``"20%"`` for a percentage of the input's value)."""
    if not isinstance(tolerances, Mapping):
        raise TypeError(f"tolerances must be a mapping of input names to half-widths, "
                        f"not {type(tolerances).__name__}")
    if not tolerances:
        raise ValueError("no tolerances given: name at least one input, e.g. {'e1': 0.00002}")
    given: list[tuple[int, float | None, str | None]] = []
    for name, width in tolerances.items():
        index = _columns.input_index(name)
        if isinstance(width, str):
            given.append((index, None, width))
            continue
        if isinstance(width, bool) or not isinstance(width, numbers.Real):
            raise TypeError(f"tolerance of {name!r}: expected a number or a str such as '20%', "
                            f"got {type(width).__name__}")
        number = float(width)
        if not math.isfinite(number) or number < 0:
            raise ValueError(f"tolerance of {name!r}: a tolerance is a half-width without sign, "
                             f"0 or more, not {width!r}")
        given.append((index, number, None))
    return given


def whole_number(what: str, value: Any, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    number = int(value)
    if not low <= number <= high:
        raise ValueError(f"{what} must be from {low:,} to {high:,}, not {number:,}")
    return number
