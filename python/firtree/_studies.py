"""The design studies: sensitivity, tolerances, solving for a dimension.

Each takes a design as ``calculate`` does (a mapping and/or keyword values,
texts read with ``mark``, numbers used as they are, inputs not given at their
default values), runs on the compiled studies without the interpreter lock
and returns plain data: dicts keyed by input and stress names, floats, and
float64 arrays for Monte Carlo samples.
"""

from __future__ import annotations

import numbers
from collections.abc import Mapping
from typing import Any

from . import _columns, _units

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


def allowables_of(allowables: Any) -> list[tuple[Any, Any]]:
    """Allowable stresses by name, in Pa (``{"SectionTotal": 100e6}``), as
    texts with a unit (``"100MPa"``) or pint quantities, as (name, value)
    pairs; the names and values are checked by the studies."""
    if allowables is None:
        return []
    if not isinstance(allowables, Mapping):
        raise TypeError(f"allowables must be a mapping of result names to stresses in Pa, "
                        f"not {type(allowables).__name__}")
    for name in allowables:
        _columns.name_text("an allowable's name", name)
    return [(name, _units.allowable_in_pa(name, value)) for name, value in allowables.items()]


def _by_input(what: str, plural: str, example: str,
              given: Any) -> list[tuple[int, float | None, str | None]]:
    """A mapping of input names to a number or a text each: (index, number,
    None) or (index, None, text); what names one in messages."""
    if not isinstance(given, Mapping):
        raise TypeError(f"{plural}, not {type(given).__name__}")
    entries: list[tuple[int, float | None, str | None]] = []
    for name, value in given.items():
        index = _columns.input_index(name)
        if isinstance(value, str):
            entries.append((index, None, _columns.text(f"{what} of {name!r}", value)))
            continue
        if isinstance(value, bool) or not isinstance(value, numbers.Real):
            raise TypeError(f"{what} of {name!r}: expected a number or a str such as "
                            f"{example!r}, got {type(value).__name__}")
        entries.append((index, float(value), None))
    return entries


def tolerances_of(tolerances: Any) -> list[tuple[int, float | None, str | None]]:
    """Half-widths by input name: a number in the input's unit, or a text
    (``"20%"`` for a percentage of the input's value); their values are
    checked by the study."""
    return _by_input("tolerance",
                     "tolerances must be a mapping of input names to half-widths", "20%",
                     tolerances)


def grid_of(grid: Any) -> list[tuple[int, float | None, str | None]]:
    """Resolutions by input name (``{"B2": "0.5mm", "a": 1e-5}``): a number in
    the input's SI unit, or a text with its unit; their values are checked
    by the studies."""
    if grid is None:
        return []
    return _by_input("grid", "grid must be a mapping of input names to resolutions", "0.5mm",
                     grid)
