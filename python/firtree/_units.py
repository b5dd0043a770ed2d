"""Inputs given in a unit: ``input_units={"B2": "mm"}`` and pint quantities.

A unit is a power of ten, 10^p of the input's own (SI) unit. A number x
given in it becomes x * 10^p in one correctly rounded double operation:
x / 10^-p for p < 0 (x / 1000.0 for mm), x * 10^p for p > 0 (x * 1000.0 for
kN); 10^|p| is at most 10^9, exact in a double. A text keeps its own unit;
a text without one is read in the column's unit ("150" in mm as "150 mm",
exactly as "150E-3" is). A pint quantity carries its unit: one of ours by
name (mm, kN, MPa, ...) takes its power of ten as above, any other is
converted by pint to the input's own unit. pint is never imported here: a
value can only be a pint quantity when the caller has imported pint.
"""

from __future__ import annotations

import sys
from collections.abc import Callable, Mapping
from typing import Any

from . import _core

_INDEX = {field[0]: index for index, field in enumerate(_core.INPUT_FIELDS)}
# The input's own unit as pint reads it.
_PINT_UNIT = {"kg/m3": "kg/m**3", "": "dimensionless"}
_STRESS_UNIT = "Pa"


def units_of(input_units: Any) -> dict[str, str]:
    """input_units checked: input name -> unit text, each a unit of its input."""
    if input_units is None:
        return {}
    if not isinstance(input_units, Mapping):
        raise TypeError(f"input_units must be a mapping of input names to units, "
                        f"not {type(input_units).__name__}")
    checked: dict[str, str] = {}
    for name, unit in input_units.items():
        index = _INDEX.get(name) if isinstance(name, str) else None
        if index is None:
            raise ValueError(f"input_units: unknown input {name!r}; the inputs are "
                             f"{', '.join(_INDEX)}")
        _core.input_unit_power(index, unit)  # ValueError naming both where it is no unit of name
        checked[name] = unit
    return checked


def _pint_quantity(value: Any) -> Any:
    """value when it is a pint quantity, else None (always None while pint is
    not imported)."""
    pint = sys.modules.get("pint")
    if pint is None:
        return None
    quantity_type = getattr(pint, "Quantity", None)
    return value if quantity_type is not None and isinstance(value, quantity_type) else None


def scaled(value: Any, power: int) -> Any:
    """value * 10^power, one correctly rounded operation (a float or a numpy array)."""
    if power < 0:
        return value / float(10 ** -power)
    if power > 0:
        return value * float(10 ** power)
    return value


def _pint_unit_text(quantity: Any) -> str:
    """pint's short name of the quantity's unit, as ours are written: "mm",
    "kN", "kg/m3" (pint: "kg / m ** 3")."""
    return format(quantity.units, "~").replace(" ", "").replace("**", "")


def _pint_in_si(index: int, quantity: Any) -> Any:
    """The magnitude of a pint quantity in its input's own unit: by our power
    of ten where its unit is one of ours by name, else converted by pint; the
    input's unit error (that of input_units, of firtree-calc) where it is no
    unit of that input."""
    unit = _pint_unit_text(quantity)
    try:
        power = _core.input_unit_power(index, unit)
    except ValueError as error:
        no_unit = error
    else:
        return scaled(quantity.magnitude, power)
    si_unit = _core.INPUT_FIELDS[index][1]
    pint = sys.modules["pint"]
    try:
        return quantity.to(_PINT_UNIT.get(si_unit, si_unit)).magnitude
    except pint.errors.DimensionalityError:
        raise no_unit from None


def input_in_si(name: str, value: Any, units: Mapping[str, str], mark: str) -> Any:
    """A value given for input name (a number, a text, a column or a pint
    quantity) in the input's own unit: pint quantities converted, numbers
    in units[name] scaled, texts without a unit given units[name]; anything
    else as it is, for the usual checks."""
    index = _INDEX.get(name) if isinstance(name, str) else None
    if index is None:
        return value  # the name's own check reports it
    quantity = _pint_quantity(value)
    if quantity is not None:
        return _pint_in_si(index, quantity)
    unit = units.get(name)
    if unit is None:
        return value
    power = _core.input_unit_power(index, unit)
    if isinstance(value, str):
        return _core.texts_in_unit([value], index, unit, mark)[0]
    if isinstance(value, bool):
        return value
    if isinstance(value, (int, float)):
        return scaled(float(value), power)
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(value, numpy.ndarray) and value.dtype.kind == "f":
        return scaled(value, power)
    return value


def column_in_si(name: str, given: Any, units: Mapping[str, str], mark: str,
                 column: Callable[[str, Any], Any]) -> Any:
    """A column given for input name, checked by column() and in the input's
    own unit: a pint quantity converted, else numbers in units[name] scaled
    and texts without a unit given units[name]."""
    index = _INDEX[name]
    quantity = _pint_quantity(given)
    if quantity is not None:
        return column(name, _pint_in_si(index, quantity))
    cells = column(name, given)
    unit = units.get(name)
    if unit is None:
        return cells
    power = _core.input_unit_power(index, unit)
    if getattr(cells, "dtype", None) is not None and cells.dtype.kind == "f":
        return scaled(cells, power)
    return _core.texts_in_unit(cells, index, unit, mark)


# The units of a stress, for allowables: text -> power of ten.
_STRESS_POWERS = {text: power for text, si, power, _name, _list in _core.UNITS
                  if si == _STRESS_UNIT}
_STRESS_WORDS = next(f"{name} ({listed})" for _text, si, _power, name, listed in _core.UNITS
                     if si == _STRESS_UNIT)


def allowable_in_pa(name: Any, value: Any) -> Any:
    """An allowable given as a pint quantity in Pa; any other value as it is."""
    quantity = _pint_quantity(value)
    if quantity is None:
        return value
    unit = _pint_unit_text(quantity)
    power = _STRESS_POWERS.get(unit)
    if power is not None:
        return float(scaled(quantity.magnitude, power))
    pint = sys.modules["pint"]
    try:
        return float(quantity.to(_STRESS_UNIT).magnitude)
    except pint.errors.DimensionalityError:
        raise ValueError(f'{name}: "{unit}" is no unit of {_STRESS_WORDS}') from None
