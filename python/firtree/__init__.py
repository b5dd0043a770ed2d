"""firtree: the strength check of a steam-turbine blade's fir-tree root.

The same calculation as the window ``firtree`` and the tool ``firtree-calc``,
from the same compiled core: 23 inputs in, nine stresses in pascals out,
every step in 80-bit extended precision, every division by zero, invalid
operation and overflow a failure.

>>> import firtree
>>> firtree.calculate()["ToothBending"]
95682507.51044165
>>> firtree.calculate(e1=0)
Traceback (most recent call last):
...
firtree.EZeroDivide: Floating point division by zero

Inputs are given by name (``firtree.INPUTS``), as texts read exactly as the
window reads its field, or as numbers used as the doubles they are; inputs not
given keep their default values. A long call (many designs, a study) stops
on Ctrl-C with KeyboardInterrupt, its worker threads ended.
"""

from __future__ import annotations

import math
import numbers
from collections.abc import Iterable, Mapping, Set
from types import MappingProxyType
from typing import TYPE_CHECKING, Any, NamedTuple

from . import _columns, _core, _output_units, _progress, _studies, _units
from ._design import Design, DesignFileError, load_design, save_design
from ._errors import EConvertError, EInvalidOp, EMathError, EOverflow, Error, EZeroDivide

if TYPE_CHECKING:
    import numpy.typing as npt
    import pandas

#: The version of firtree this module belongs to, e.g. "0.1.0".
__version__: str = _core.__version__

__all__ = [
    "INPUTS", "RESULTS", "Input", "Result", "Stresses",
    "calculate", "calculate_many", "calculate_frame",
    "sensitivity", "tolerance", "solve", "optimize",
    "parse_input_value", "format_result_value",
    "Design", "DesignFileError", "load_design", "save_design",
    "Error", "EConvertError", "EMathError", "EZeroDivide", "EInvalidOp", "EOverflow",
]


class Input(NamedTuple):
    """One of the 23 inputs."""

    name: str     #: the name to give it by, e.g. "Rho"
    unit: str     #: its unit in plain text, e.g. "kg/m3"; "" for counts
    default: str  #: the text its field starts with, e.g. "7850"
    caption: str  #: its caption in the window
    value: float  #: the value of the default text, used when the input is not given


class Result(NamedTuple):
    """One of the nine results."""

    name: str     #: e.g. "SectionTension"
    unit: str     #: always "Pa"
    caption: str  #: its caption in the window


class Stresses(dict[str, float]):
    """The nine stresses of one design in pascals (or the stresses' unit of
    ``units=``), by name in display order, as a dict; ``checks`` lists the
    root conditions the design breaks, ``units`` names the stresses' unit
    (``{"stress": "MPa"}``; ``{"stress": "Pa"}`` without ``units=``).

    A design the formulas do not describe as a fir-tree root (a gap wider
    than the tooth's bearing face, a tooth thicker at its tip than at its
    base, Nz = 4.5, ...) still has its nine numbers, but they are no answer
    for a real root. Each entry of ``checks`` is a dict with the keys of
    firtree-calc's JSON: ``"name"`` (e.g. "bearing-face"), ``"quantity"``
    (e.g. "BearingWidth"), ``"value"`` (a float) and ``"message"``, the text
    of firtree-calc's warning. Empty for a root.
    """

    checks: list[dict[str, Any]]
    units: dict[str, str]

    def __init__(self, stresses: Any, checks: list[dict[str, Any]],
                 units: dict[str, str] | None = None) -> None:
        super().__init__(stresses)
        self.checks = checks
        self.units = units if units is not None else {"stress": "Pa"}


#: The 23 inputs by name, in the order in which they are read (the first
#: failing one in this order is the one reported).
INPUTS: Mapping[str, Input] = MappingProxyType(
    {field[0]: Input(*field) for field in _core.INPUT_FIELDS})

#: The nine results by name, in display order.
RESULTS: Mapping[str, Result] = MappingProxyType(
    {name: Result(name, "Pa", caption) for name, caption, _alias in _core.RESULT_FIELDS})

_RESULT_NAMES = tuple(RESULTS)
# The columns calculate_frame adds to a frame.
_OUTPUT_NAMES = frozenset((*_RESULT_NAMES, "error", "failure", "checks"))


def calculate(inputs: Mapping[str, str | float] | None = None, /, *, mark: str = ".",
              input_units: Mapping[str, str] | None = None, units: _output_units.Units = None,
              **named: str | float) -> Stresses:
    """Calculates one design.

    Args:
        inputs: input names mapped to values; the same may be given as keyword
            arguments (but not both ways at once).
        mark: the decimal mark of the texts.
        input_units: input name -> the unit its numbers are given in, e.g.
            ``{"B2": "mm"}`` (docs/units.md): a number x becomes x / 1000.0,
            one correctly rounded operation; a text without a unit of its own
            is read in that unit.
        units: the units of the results, as firtree-calc's ``--units``
            ("mm,MPa" or ["mm", "MPa"]; the stresses' unit applies here).
        named: input values by name.

    A value is a ``str``, read exactly as the window reads its field with
    ``mark`` and with a unit after the number if it has one (``"150mm"`` as
    ``"150E-3"``), an ``int``/``float``, used as the double it is (in its
    ``input_units`` unit), or a pint quantity, taken in its own unit. Inputs
    not given keep their default values (``INPUTS[name].value``).

    Returns:
        The nine stresses in pascals, by name in display order: a dict whose
        ``checks`` attribute lists the root conditions the design breaks
        (see ``Stresses``), empty for a root.

    Raises:
        EConvertError: a text is no number (``error.input`` names it).
        EOverflow: a text's number is beyond the double range (``error.input``),
            or a step overflowed (``error.step``).
        EZeroDivide, EInvalidOp: a step failed (``error.step``, 1 to 34).
        TypeError, ValueError: an unknown name, a value that is neither text
            nor number, NaN or an infinity, or a bad ``mark``.

    Texts are converted in read order and the first that fails is reported,
    as in the window.
    """
    unit, power = _output_units.chosen(units).get("stress", ("Pa", 0))
    values = _studies.design_values("calculate", inputs, named)
    numbers, texts = _columns.split_values(values, _units.units_of(input_units), mark)
    stresses, checks = _core.calculate(numbers, texts, mark)
    return Stresses(zip(_RESULT_NAMES, (_output_units.scale(s, power) for s in stresses)),
                    [{"name": name, "quantity": quantity, "value": value, "message": message}
                     for name, quantity, value, message in checks], {"stress": unit})


def calculate_many(columns: Mapping[str, Any], /, *, mark: str = ".",
                   jobs: int | None = None, checks: bool = False,
                   progress: bool | Mapping[str, Any] = False,
                   input_units: Mapping[str, str] | None = None,
                   units: _output_units.Units = None) -> dict[str, Any]:
    """Calculates many designs at once, on worker threads.

    Args:
        columns: input names mapped to columns of equal length (a dict, or a
            pandas DataFrame as it is). A column holds numbers (a numpy array
            or a sequence of int/float, used as the doubles they are) or texts
            (a sequence of ``str``, read as the window reads its field).
            Inputs without a column keep their default values.
        mark: the decimal mark of the texts.
        jobs: worker threads, 1 to ``MAX_JOBS`` (1024, as firtree-calc's
            ``--jobs``); None for one per processor.
        input_units: input name -> the unit of its column, as for
            ``calculate``: a number column scaled in one numpy operation, a
            text without a unit read in it. A column may also be a pint
            quantity (its own unit).
        checks: also judge each design's root conditions (as
            ``calculate(...).checks``), at about the cost of one more
            calculation a design.
        progress: show a progress bar (tqdm's ``tqdm.auto``: a line on a
            terminal, a widget in a notebook) while the designs are
            calculated; a mapping gives tqdm's own arguments as well, e.g.
            ``{"file": sys.stdout}``. The results are the same either way.
        units: the units of the results, as firtree-calc's ``--units``
            ("mm,MPa" or ["mm", "MPa"]): the nine arrays are in the stresses'
            unit, each value the SI double divided by the unit's power of ten
            once, correctly rounded.

    Returns:
        The nine result names mapped to float64 arrays (NaN where the design
        failed) and ``"error"`` mapped to an object array of messages ("" where
        the design was calculated), e.g. "Floating point division by zero" or
        "'abc' is not a valid floating point value", and ``"failure"`` mapped
        to an object array of what failed (None where the design was
        calculated): a dict with the keys of firtree-calc's JSON ``"error"``,
        ``"class"`` (e.g. "EZeroDivide"), ``"message"`` and either
        ``"step"`` and ``"quantity"`` (e.g. 29, "ToothBending") or
        ``"input"`` (the input whose text did not convert). With ``checks``, also
        ``"checks"``: an object array of the names of the root conditions each
        design breaks, separated by a blank as in firtree-calc's ``--checks``
        column ("bearing-face shear-section"), "" for a root and for a row
        whose texts do not convert. With ``units``, also ``"units"``: the
        unit the arrays are in, ``{"stress": "MPa"}``.

    A failing design never raises: its row carries the message. A missing
    value (None, NaN or ``pandas.NA``) fails its row as firtree-calc fails an
    empty cell: EConvertError, "'' is not a valid floating point value", the
    input named; an infinity fails it as the text "inf" (or "-inf") does.
    Mistakes in the arguments raise TypeError or ValueError naming the input
    and row (its position): unknown names, columns of unequal length, a set
    or mapping as a column, cells that are neither numbers nor texts, masked
    entries of a masked array, texts with a lone surrogate; MemoryError names
    a column too long for memory.
    """
    return _calculate_many(columns, mark, jobs, checks, progress=progress,
                           input_units=input_units, units=units)


def _calculate_many(columns: Any, mark: str, jobs: int | None, checks: bool, labels: Any = None,
                    kept: Set[Any] = frozenset(), progress: bool | Mapping[str, Any] = False,
                    input_units: Mapping[str, str] | None = None,
                    units: _output_units.Units = None) -> dict[str, Any]:
    """calculate_many with the rows named by labels in messages (None:
    positions) and the columns in kept left out."""
    chosen = _output_units.chosen(units)
    rows, numbers, texts = _columns.columns_of(columns, _units.units_of(input_units), mark,
                                               labels, kept)
    try:
        with _progress.shown(progress, rows):
            results, errors, failures, broken = _core.calculate_many(rows, numbers, texts, mark,
                                                                     jobs, bool(checks), labels)
    except MemoryError:
        raise _columns.out_of_memory("the designs and their results", rows) from None
    unit, power = chosen.get("stress", ("Pa", 0))
    out: dict[str, Any] = {name: _output_units.scale(column, power)
                           for name, column in zip(_RESULT_NAMES, results)}
    out["error"] = errors
    out["failure"] = failures
    if broken is not None:
        out["checks"] = broken
    if units is not None:
        out["units"] = {"stress": unit}
    return out


def calculate_frame(columns: Any, /, *, mark: str = ".", jobs: int | None = None,
                    checks: bool = False,
                    progress: bool | Mapping[str, Any] = False,
                    input_units: Mapping[str, str] | None = None,
                    units: _output_units.Units = None,
                    keep: bool | Iterable[Any] = True) -> pandas.DataFrame:
    """calculate_many for pandas: a DataFrame of the columns given, each in its
    place, then the nine results, ``error`` and ``failure`` (and ``checks``
    with ``checks=True``), with the index of ``columns`` when it is a
    DataFrame.

    The columns that are no input (a design's name, a part number, a note)
    come back unchanged, as pandas operations keep the columns they do not
    use: ``keep=True`` (the default) keeps every one of them; ``keep=[...]``
    names the ones to keep, and any other column that is no input is an
    error; ``keep=False`` (or ``[]``) keeps none, so that every column must be
    an input. A name in ``keep`` that is an input or no column of the frame,
    and a kept column named like a result column, are ValueErrors.

    Rows are named in messages by their index labels ("input 'B2', row 'b'").

    With ``units`` the result columns are in the stresses' unit, their names
    unchanged, and ``frame.attrs["units"]`` names it: ``{"stress": "MPa"}``.

    Needs pandas (only this function does). Works as it is with Dask's
    ``map_partitions``, one partition at a time.
    """
    import pandas

    frame = columns if isinstance(columns, pandas.DataFrame) else pandas.DataFrame(columns)
    kept = _kept_columns(frame, keep)
    results = _calculate_many(frame, mark, jobs, checks, frame.index, kept, progress=progress,
                              input_units=input_units, units=units)
    named = results.pop("units", None)
    out = pandas.concat([frame, pandas.DataFrame(results, index=frame.index)], axis=1)
    if named is not None:
        out.attrs["units"] = named
    return out


def _kept_columns(frame: pandas.DataFrame, keep: bool | Iterable[Any]) -> frozenset[Any]:
    """The columns of frame that calculate_frame passes through (keep)."""
    others = [name for name in frame.columns if name not in _columns.INPUT_NAMES]
    if keep is True:
        kept = frozenset(others)
    elif keep is False:
        kept = frozenset()
    elif isinstance(keep, (str, bytes)) or not isinstance(keep, Iterable):
        raise TypeError(f"keep: expected True, False or a list of column names, "
                        f"got {type(keep).__name__}")
    else:
        kept = frozenset(keep)
        for name in kept:
            if name in _columns.INPUT_NAMES:
                raise ValueError(f"keep: {name!r} is an input name: its column is read as an "
                                 f"input (a kept column is one that is no input)")
            if name not in frame.columns:
                raise ValueError(f"keep: {name!r} is no column of the frame")
    for name in others:
        if name not in kept:
            raise ValueError(f"unknown input {name!r}; the inputs are "
                             f"{', '.join(_columns.INPUT_NAMES)} (a column to pass through "
                             f"unchanged is named in keep=[...])")
    clashes = [name for name in frame.columns if name in kept and name in _OUTPUT_NAMES]
    if clashes:
        raise ValueError(f"the column {clashes[0]!r} has the name of a result column; rename or "
                         f"drop it (frame.drop(columns=[...])) before calculating")
    return kept


def parse_input_value(text: str, mark: str = ".", input: str | None = None) -> float:
    """The value an input field holds for ``text``: the text read in extended
    precision with ``mark`` and rounded to double. With ``input`` (a name),
    the value that input takes for it, a unit of its quantity included.

    >>> firtree.parse_input_value("  0,15 ", ",")
    0.15
    >>> firtree.parse_input_value("150mm", input="B2")
    0.15

    Raises EConvertError for a text that is no number (or whose unit is not
    one of the input's), EOverflow for a number beyond the double range.
    """
    if not isinstance(text, str):
        raise TypeError(f"text must be a str, not {type(text).__name__}")
    index = None if input is None else _columns.input_index(input)
    return _core.parse_input_value(_columns.text("text", text), mark, index)


def format_result_value(value: float, mark: str = ".") -> str:
    """The display text of a result: up to 15 significant digits with ``mark``.

    >>> firtree.format_result_value(95682507.51044165)
    '95682507.5104416'

    Raises ValueError for NaN or an infinity, which no result can be.
    """
    if _columns.is_bool(value) or not isinstance(value, numbers.Real):
        raise TypeError(f"value must be a real number, not {type(value).__name__}")
    number = float(value)
    if not math.isfinite(number):
        raise ValueError(f"a result is a finite number, not {number}")
    return _core.format_result_value(number, mark)


def sensitivity(inputs: Mapping[str, str | float] | None = None, /, *, mark: str = ".",
                step: float = _core.DEFAULT_STEP, jobs: int | None = 1,
                progress: bool | Mapping[str, Any] = False,
                input_units: Mapping[str, str] | None = None,
                units: _output_units.Units = None, **named: str | float) -> dict[str, Any]:
    """Which inputs drive each stress: the elasticity of every stress to every input.

    The design is given as to ``calculate``. Each input x is moved to
    x(1 + step) and x(1 - step) and the elasticity (ds/s) / (dx/x), the %
    change of the stress for a 1 % change of the input, is the central
    difference. The default step keeps truncation and rounding errors both
    near 1e-10.

    Args:
        inputs, named, mark, input_units: the design, as for ``calculate``.
        step: the relative step, above 0 and below 0.5.
        jobs: worker threads (one by default: the 47 designs take about 50 us);
            None for one per processor.
        progress: a progress bar, as for ``calculate_many``.

    Returns:
        A dict: ``"elasticities"``: input name -> result name -> float, or None
        where there is no figure; ``"notes"``: input name -> result name -> why
        a cell has no elasticity or holds something else (an input of 0 gets
        the absolute derivative ds/dx in Pa per unit of the input; a step that
        fails; a stress of 0); ``"nominal"``: the nine stresses of the design;
        ``"relative_step"``.

    >>> round(firtree.sensitivity()["elasticities"]["Pu"]["SectionBending"], 6)
    1.0

    Raises:
        The failures of ``calculate`` when the design itself fails;
        TypeError, ValueError for bad arguments.
    """
    values = _studies.design_values("sensitivity", inputs, named)
    numbers_, texts = _columns.split_values(values, _units.units_of(input_units), mark)
    with _progress.shown(progress):
        return _core.sensitivity(numbers_, texts, mark, step, jobs, _output_units.text(units))


def tolerance(tolerances: Mapping[str, str | float], /, inputs: Mapping[str, str | float] | None = None,
              *, samples: int = _core.DEFAULT_SAMPLES, seed: int = _core.DEFAULT_SEED,
              distribution: str = "uniform",
              allowables: Mapping[str, float | str] | None = None, mark: str = ".",
              jobs: int | None = None, progress: bool | Mapping[str, Any] = False,
              input_units: Mapping[str, str] | None = None,
              units: _output_units.Units = None,
              **named: str | float) -> dict[str, Any]:
    """What manufacturing tolerances do to the nine stresses.

    Args:
        tolerances: input name -> half-width without sign: a number in the
            input's unit (``{"e1": 0.00002}``, or in its ``input_units``
            unit), a text read with ``mark`` and the input's units
            (``"0.02mm"``), ``"20%"`` meaning 20 % of the input's value.
        inputs, named, mark, input_units: the nominal design, as for ``calculate``.
        samples: Monte Carlo samples, 0 (no Monte Carlo) to 1,000,000.
        seed: the same seed gives the same samples on any machine and any
            number of threads.
        distribution: ``"uniform"`` within +-half-width, or ``"normal"`` with
            the half-width as 3 standard deviations, cut there.
        allowables: stress name (or firtree-calc's group name, e.g.
            ``"tooth-bending"``) -> allowable stress in Pa, or a text with a
            unit of a stress (``"96.5MPa"``), for the share of samples over it.
        jobs: worker threads, 1 to 1,024; None for one per processor.
        progress: a progress bar, as for ``calculate_many``.

    Returns:
        A dict: ``"tolerances"`` (input, nominal, half_width each);
        ``"nominal"``: the nine stresses, or None when the nominal design fails;
        ``"nominal_checks"``: the root conditions the nominal design breaks;
        ``"corners"``: the corner (worst-case) method, ``exhaustive``,
        ``designs``, ``failed``, ``non_root`` and ``non_root_by`` (corners
        that are no fir-tree root, in all and per condition: left out of the
        figures) and per stress ``lowest``/``highest`` with the
        corner (input -> value) as ``lowest_at``/``highest_at`` (None where no
        corner is a root that calculates); ``"monte_carlo"`` (None for 0 samples):
        ``samples``, ``seed``, ``distribution``, ``failed``, ``non_root``,
        ``non_root_by``, per stress
        ``min``, ``q0.135``, ``median``, ``q99.865``, ``max`` and with an
        allowable ``exceedance`` (``allowable``, ``over``, ``probability``,
        ``ci95``, Wilson score, of the samples that are roots), and ``values``:
        per stress the stresses of the samples that are roots as a float64
        array, in no particular order.

    Every corner is run for up to 16 toleranced inputs; with more, each input
    is moved alone and per stress the two corners that push it up or down are
    run (``exhaustive`` False).

    >>> study = firtree.tolerance({"e1": 0.00002, "Gap": "20%"}, samples=1000)
    >>> study["corners"]["stresses"]["ToothBending"]["highest_at"]
    {'e1': 0.009980000000000001, 'Gap': 0.0006000000000000001}
    """
    values = _studies.design_values("tolerance", inputs, named)
    _columns.name_text("the distribution", distribution)
    in_units = _units.units_of(input_units)
    numbers_, texts = _columns.split_values(values, in_units, mark)
    if isinstance(tolerances, Mapping):
        tolerances = {name: _units.input_in_si(name, width, in_units, mark)
                      for name, width in tolerances.items()}
    given = _studies.tolerances_of(tolerances)
    with _progress.shown(progress):
        return _core.tolerance(numbers_, texts, mark, given, samples, seed, distribution,
                               _studies.allowables_of(allowables), jobs, _output_units.text(units))


def solve(name: str, lo: str | float, hi: str | float, /, *,
          allowables: Mapping[str, float | str],
          inputs: Mapping[str, str | float] | None = None, mark: str = ".",
          jobs: int | None = None, progress: bool | Mapping[str, Any] = False,
          input_units: Mapping[str, str] | None = None,
          grid: Mapping[str, str | float] | None = None,
          units: _output_units.Units = None,
          **named: str | float) -> dict[str, Any]:
    """How large a dimension must be: where, for input ``name`` within
    [lo, hi] and the other inputs as given, every allowable holds.

    The range is scanned at 1,001 evenly spaced values; every change between
    "all allowables hold" and not is bisected and placed on the 15-digit grid
    of the texts a user types: at a returned end every allowable holds, and at
    the next 15-digit value beyond it one does not. A stretch narrower than a
    thousandth of the range can be missed.

    Args:
        name: the input solved for; it is not given among the other inputs.
        lo, hi: the range, numbers (in ``input_units[name]`` where given) or
            texts read with ``mark`` and units; lo < hi.
        allowables: stress name (or firtree-calc's group name, e.g.
            ``"section"``) -> allowable stress in Pa, or a text with a unit
            of a stress (``"100MPa"``); at least one.
        inputs, named, mark, input_units: the other inputs, as for ``calculate``.
        jobs: worker threads, 1 to 1,024; None for one per processor.
        progress: a progress bar, as for ``calculate_many``.
        grid: ``{name: step}``, the resolution of the solved input (a number
            in its SI unit or a text with a unit, ``"0.5mm"``): each
            interval's ends are then points of that grid where every
            allowable holds, as with firtree-calc ``--grid``.

    Returns:
        A dict: ``"input"``, ``"range"`` (lo, hi), ``"designs"`` calculated and
        ``"intervals"``, a list in increasing order of dicts ``from``, ``to``,
        ``from_limit``, ``to_limit``. A limit is ``{"kind": "range"}``,
        ``{"kind": "allowable", "stresses": [...], "beyond": x}`` (those
        stresses are over their allowables at x), ``{"kind": "root",
        "conditions": [...], "checks": [...], "beyond": x}`` (the design is no
        fir-tree root at x: the conditions it breaks and their sentences) or
        ``{"kind": "failure", "class", "message", "step", "beyond"}``. An
        interval is where the design is a root and every allowable holds; Nz
        and Zl take their whole numbers. No interval: an empty list.

    >>> firtree.solve("B2", 0.05, 0.5, allowables={"SectionTotal": 100e6})["intervals"][0]["from"]
    0.114651728519598
    """
    values = _studies.design_values("solve", inputs, named)
    _columns.name_text("the input solved for", name)
    in_units = _units.units_of(input_units)
    numbers_, texts = _columns.split_values(values, in_units, mark)
    lo, hi = (_units.input_in_si(name, bound, in_units, mark) for bound in (lo, hi))
    bounds: list[str | float] = [_columns.text(f"the range of {name!r}", bound) if isinstance(bound, str)
              else _columns.number(name, bound)
              for bound in (lo, hi)]
    with _progress.shown(progress):
        return _core.solve(numbers_, texts, mark, name, bounds[0], bounds[1],
                           _studies.allowables_of(allowables), jobs,
                           _studies.grid_of(grid), _output_units.text(units))


def optimize(objective: str, /, *, vary: Mapping[str, tuple[str | float, str | float]],
             allowables: Mapping[str, float | str], maximize: bool | None = None,
             starts: int = 8, seed: int = _core.DEFAULT_SEED,
             inputs: Mapping[str, str | float] | None = None, mark: str = ".",
             jobs: int | None = None, progress: bool | Mapping[str, Any] = False,
             input_units: Mapping[str, str] | None = None,
             grid: Mapping[str, str | float] | None = None,
             units: _output_units.Units = None,
             **named: str | float) -> dict[str, Any]:
    """The design within ranges with the best objective that holds every
    allowable: the lightest root, the narrowest, or the largest reserve factor.

    The counts Nz and Zl take every whole number within their ranges; the
    other inputs go to NLopt's SLSQP from the given design and ``starts``
    seeded Latin-hypercube points. Every varied input of the optimum is its
    15-digit display value, checked by the exact calculation. A design that is
    no fir-tree root (``firtree-calc --help``, the root conditions) or whose
    inputs, objective or stresses are not all finite is never the optimum:
    when no root within the ranges holds every allowable, ``found`` is False
    and ``optimum`` is only the nearest design seen, with its ``checks``.

    Args:
        objective: ``"root-force"`` (minimized), ``"reserve-factor"`` (the
            smallest allowable / stress, maximized) or an input's name (minimized; it
            must be varied).
        vary: input name -> (lo, hi), numbers (in ``input_units`` where
            given) or texts read with ``mark`` and units.
        allowables: result name -> allowable stress in Pa, or a text with a
            unit of a stress; at least one.
        maximize: True or False to say the sense; None for the objective's own.
        starts, seed: the Latin-hypercube starts (0 to 1000) and their seed.
        inputs, named, mark, input_units: the design, the first start, as for
            ``calculate``.
        jobs: worker threads; None for one per processor.
        progress: a progress bar, as for ``calculate_many``: it counts the
            local runs, with the designs calculated beside them.
        grid: ``{name: step}`` for varied inputs that take only the points of
            a grid (numbers in SI units or texts with units, ``{"a":
            "0.01mm"}``): the optimum is then a design on the grid that holds
            every allowable, its inputs' texts to the grid's digits, and the
            dict has a ``grid`` member; as firtree-calc ``--grid``.

    Returns:
        The dict firtree-calc ``--optimize --format json`` writes (ranges as
        tuples): ``objective``, ``sense``, ``found``, ``vary``,
        ``active_allowables``, ``start`` and ``optimum`` (``inputs`` as texts,
        ``holds``, ``root``, ``checks``, ``objective``, ``root_force``,
        ``reserve_factor``, ``stresses``, ``reserve_factors``, ``failure``),
        ``designs``, ``non_root_designs``, ``non_finite_designs``, ``runs``, ``feasible_runs``,
        ``disagreeing_runs``, ``display_steps``, ``history`` and ``notes``.

    >>> firtree.optimize("B2", vary={"B2": (0.05, 0.5)}, allowables={"SectionTotal": 100e6})["optimum"]["inputs"]["B2"]
    '0.114651728519598'
    """
    values = _studies.design_values("optimize", inputs, named)
    _columns.name_text("the objective", objective)
    in_units = _units.units_of(input_units)
    numbers_, texts = _columns.split_values(values, in_units, mark)
    ranges = _vary_ranges(vary, mark, in_units)
    sense = "" if maximize is None else ("maximize" if maximize else "minimize")
    with _progress.shown(progress, unit="run"):
        return _core.optimize(numbers_, texts, mark, objective, sense, ranges,
                              _studies.allowables_of(allowables), starts, seed, jobs,
                              _studies.grid_of(grid), _output_units.text(units))


def _vary_ranges(vary: Mapping[str, tuple[str | float, str | float]], mark: str,
                 units: Mapping[str, str]) -> list[tuple[int, float, float]]:
    """optimize's vary as (input index, lo, hi), texts read with mark and
    the input's units."""
    if not isinstance(vary, Mapping) or not vary:
        raise ValueError("vary needs at least one input, e.g. vary={'B2': (0.1, 0.2)}")
    ranges = []
    for name, bounds in vary.items():
        index = _columns.input_index(name)
        if not isinstance(bounds, (tuple, list)) or len(bounds) != 2:
            raise TypeError(f"the range of {name!r} must be a pair (lo, hi), not {bounds!r}")
        pair = []
        for bound in bounds:
            bound = _units.input_in_si(name, bound, units, mark)
            if isinstance(bound, str):
                try:
                    bound = _core.parse_input_value(_columns.text(f"the range of {name!r}", bound),
                                                    mark, index)
                except Error as failure:
                    failure.input = name
                    raise
            pair.append(_columns.number(name, bound))
        ranges.append((index, pair[0], pair[1]))
    return ranges
