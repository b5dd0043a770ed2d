"""The units of results (inputs given in a unit are _units's): ``units="mm,MPa"`` (or ``["mm", "MPa"]``) of every
function that returns numbers, as firtree-calc's ``--units``.

A number in a unit is the SI double divided by the unit's power of ten, once,
correctly rounded (``x / 1e6`` for MPa, ``x * 1e3`` for mm): exactly what
numpy does to an array, element by element.
"""

from __future__ import annotations

from collections.abc import Sequence
from typing import Any

from . import _core, _units

#: Units given as a list text or a sequence of unit texts.
Units = str | Sequence[str] | None


def text(units: Units) -> str:
    """The comma-separated list of ``units`` ("" for None), checked."""
    if units is None:
        return ""
    listed = _listed(units)
    _core.output_units(listed)  # ValueError for a list that is no list of units
    return listed


def _listed(units: str | Sequence[str]) -> str:
    """``units`` (not None) as one comma-separated text, unchecked."""
    if isinstance(units, str):
        return units
    if isinstance(units, Sequence) and all(isinstance(u, str) for u in units):
        return ",".join(units)
    raise TypeError(f"units must be a str or a sequence of str, not {type(units).__name__}")


def chosen(units: Units) -> dict[str, tuple[str, int]]:
    """Quantity key ("length", "stress", ...) -> (unit text, power of ten) of
    each unit chosen, checked; empty for None."""
    if units is None:
        return {}
    return {key: (unit, power) for key, unit, power in _core.output_units(_listed(units))}


def scale(value: Any, power: int) -> Any:
    """value (a float or a float array in SI units) in the unit of 10^power."""
    return _units.scaled(value, -power)
