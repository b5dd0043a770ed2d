"""Checks of the arguments before they reach the compiled part.

Every mistake a caller can make with names, types, lengths or values becomes
a TypeError or ValueError that names the input (and the row) here, so the
compiled part only ever sees float64 columns (NaN for a missing value, which
fails its row there, as an infinity does) and sequences (or numpy arrays) of
str, None, NaN or pandas' NA (a missing value, read as an empty cell).

numpy is imported where a column is checked, not before: one design needs
none of it.
"""

from __future__ import annotations

import math
import numbers
import sys
from collections.abc import Callable, Mapping, Set
from typing import TYPE_CHECKING, Any

from . import _core, _units

if TYPE_CHECKING:
    import numpy as np
    import numpy.typing as npt

INPUT_NAMES: tuple[str, ...] = tuple(field[0] for field in _core.INPUT_FIELDS)
_INDEX = {name: index for index, name in enumerate(INPUT_NAMES)}


def input_index(name: Any) -> int:
    """The read-order index of an input name; ValueError for any other name."""
    index = _INDEX.get(name) if isinstance(name, str) else None
    if index is None:
        raise ValueError(f"unknown input {name!r}; the inputs are {', '.join(INPUT_NAMES)}")
    return index


def row_text(row: int, labels: Any = None) -> str:
    """A row as messages name it: "row 3" by its position, or by its label in
    labels (a frame's index) where they are given: "row 'b'", "row 12"."""
    if labels is None:
        return f"row {row}"
    label = labels[row]
    return f"row {int(label)}" if isinstance(label, numbers.Integral) else f"row {label!r}"


def _where(name: str, row: int | None, labels: Any = None) -> str:
    return f"input {name!r}" if row is None else f"input {name!r}, {row_text(row, labels)}"


def is_missing(value: Any) -> bool:
    """None, NaN or pandas' NA: a cell with no value, whose row fails as an
    empty cell fails (its input's text is '')."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return True
    pandas = sys.modules.get("pandas")
    return pandas is not None and value is pandas.NA


def unencodable(where: str, value: str) -> str:
    """The problem of a str that has no UTF-8, the first lone surrogate it
    holds, after where it was given ("input 'B2', row 3")."""
    at = next(i for i, char in enumerate(value) if "\ud800" <= char <= "\udfff")
    code = ord(value[at])
    what = (f"the byte 0x{code - 0xDC00:02X}, which is no UTF-8, as errors='surrogateescape' keeps it"
            if 0xDC80 <= code <= 0xDCFF else "half of a UTF-16 pair")
    return (f"{where}: the text holds a lone surrogate, U+{code:04X} at index {at} "
            f"({what}); a text must be valid Unicode")


def text(where: str, value: str) -> str:
    """A text given (where: "input 'B2'"), as it is; ValueError for one with no UTF-8."""
    if not value.isascii():
        try:
            value.encode("utf-8")
        except UnicodeEncodeError:
            raise ValueError(unencodable(where, value)) from None
    return value


def name_text(where: str, value: Any) -> None:
    """ValueError for a str given as a name that has no UTF-8; other values
    are the compiled part's to check."""
    if isinstance(value, str):
        text(where, value)


def is_bool(value: Any) -> bool:
    """A bool or a numpy bool, neither of which is a number here. Without numpy
    imported there is no numpy bool to be."""
    if isinstance(value, bool):
        return True
    numpy = sys.modules.get("numpy")
    return numpy is not None and isinstance(value, numpy.bool_)


def number(name: str, value: Any, row: int | None = None, labels: Any = None) -> float:
    """A number given for an input, as the double it is: not a bool; finite
    for one design (row None), where a column's row may hold NaN (a missing
    value, the row fails) or an infinity (the row fails as the text "inf" does)."""
    if row is not None and is_missing(value):
        return math.nan
    if is_bool(value) or not isinstance(value, numbers.Real):
        raise TypeError(f"{_where(name, row, labels)}: expected a str or a real number, "
                        f"got {type(value).__name__}")
    try:
        result = float(value)
    except OverflowError:
        raise OverflowError(f"{_where(name, row, labels)}: {value} is beyond the double "
                            f"range") from None
    if row is None and not math.isfinite(result):
        raise ValueError(f"{_where(name, row)}: {result} is no value a design can have "
                         f"(give a finite number)")
    return result


def split_values(values: Mapping[str, Any], units: Mapping[str, str] | None = None,
                 mark: str = ".") -> tuple[list[tuple[int, float]], list[tuple[int, str]]]:
    """One design's values, by read-order index: (numbers, texts); values in
    a unit (units, pint quantities) in the inputs' own units."""
    numbers_: list[tuple[int, float]] = []
    texts: list[tuple[int, str]] = []
    for name, value in values.items():
        index = input_index(name)
        value = _units.input_in_si(name, value, units or {}, mark)
        if isinstance(value, str):
            texts.append((index, text(_where(name, None), str(value))))
        else:
            numbers_.append((index, number(name, value)))
    return numbers_, texts


def _unordered(name: str, cells: Any) -> TypeError | None:
    """A mapping or a set given as a column: it has no rows 0, 1, 2, ..."""
    if isinstance(cells, Mapping):
        return TypeError(f"input {name!r}: expected a column (a sequence or an array), got "
                         f"{type(cells).__name__}, a mapping (give its values, e.g. list(d.values()))")
    if isinstance(cells, Set):
        return TypeError(f"input {name!r}: expected a column (a sequence or an array), got "
                         f"{type(cells).__name__}, which has no order of rows")
    return None


def column(name: str, cells: Any,
           labels: Any = None) -> npt.NDArray[Any] | list[str] | tuple[str, ...]:
    """A column of one input: a float64 array of numbers (NaN for a missing
    value: None, NaN or pandas' NA), or a sequence of str (a numpy array of
    objects as it is; a missing value in it is read as an empty cell).
    labels name the rows in messages (a frame's index), None for positions."""
    import numpy as np

    # The mask of every row of a masked array (False where a row is not
    # masked): numpy.ma comes without types, this is the one function used from it.
    mask_of: Callable[[npt.ArrayLike], npt.NDArray[np.bool_]] = np.ma.getmaskarray
    if isinstance(cells, (str, bytes)) or not hasattr(cells, "__len__"):
        raise TypeError(f"input {name!r}: expected a column (a sequence or an array), "
                        f"got {type(cells).__name__}")
    problem = _unordered(name, cells)
    if problem is not None:
        raise problem
    if not isinstance(cells, np.ndarray) and hasattr(cells, "to_numpy"):
        dtype = getattr(cells, "dtype", None)
        if getattr(dtype, "kind", "") in "iuf" and not isinstance(dtype, np.dtype):
            # pandas' nullable numbers (Int64, Float64): NA becomes NaN
            cells = cells.to_numpy(dtype=np.float64, na_value=np.nan)
        else:
            cells = cells.to_numpy()  # a pandas Series or Index
    if isinstance(cells, np.ma.MaskedArray):
        masked = mask_of(cells)
        if masked.ndim == 1 and masked.any():
            raise ValueError(f"{_where(name, int(np.argmax(masked)), labels)}: the value is "
                             f"masked; "
                             f"a design has no missing inputs (drop the masked rows, or fill "
                             f"them with .filled(value))")
        cells = cells.data
    if isinstance(cells, np.ndarray):
        if cells.ndim != 1:
            raise ValueError(f"input {name!r}: expected a one-dimensional column, "
                             f"got an array of shape {cells.shape}")
        kind = cells.dtype.kind
        if kind in "iuf":
            return np.ascontiguousarray(cells, dtype=np.float64)
        if kind == "U":  # read as it is, in the machine's byte order
            return cells if cells.dtype.isnative else cells.astype(cells.dtype.newbyteorder("="))
        if kind != "O":
            raise TypeError(f"input {name!r}: expected numbers or str, got an array of {cells.dtype}")
        if len(cells) and isinstance(cells[0], str):
            return cells  # each cell is checked to be a str, or missing
        as_given = cells
        cells = cells.tolist()
    else:
        as_given = None
    if len(cells) == 0:
        return np.empty(0, dtype=np.float64)
    first = cells[0]
    if isinstance(first, str):
        return cells if isinstance(cells, (list, tuple)) else list(cells)  # each cell is checked to be a str
    array = np.asarray(cells) if isinstance(first, numbers.Real) and not isinstance(first, bool) else None
    if array is not None and array.ndim == 1 and array.dtype.kind in "iuf":
        return np.ascontiguousarray(array, dtype=np.float64)
    # Missing values first: the column is what its first other cell is.
    given = next((row for row, cell in enumerate(cells) if not is_missing(cell)), None)
    if given is not None and isinstance(cells[given], str):
        return as_given if as_given is not None else list(cells)  # missing cells read as ''
    # Mixed or unusable cells: name the first one that is no number.
    for row, cell in enumerate(cells):
        if isinstance(cell, str):
            raise TypeError(f"{_where(name, row, labels)}: a column holds numbers or texts, not "
                            f"both ({row_text(given or 0, labels)} is a number, this row a str)")
    return np.array([number(name, cell, row, labels) for row, cell in enumerate(cells)],
                    dtype=np.float64)


def out_of_memory(what: str, rows: int) -> MemoryError:
    """MemoryError for a column or a result too large, with its size."""
    return MemoryError(f"{what}: {rows:,} rows do not fit in memory")


def columns_of(columns: Any, units: Mapping[str, str] | None = None, mark: str = ".",
               labels: Any = None, kept: Set[Any] = frozenset()
               ) -> tuple[int, list[tuple[int, Any]], list[tuple[int, Any]]]:
    """The columns of many designs, by read-order index: (rows, numbers, texts);
    columns in a unit (units, pint quantities) in the inputs' own units;
    labels name the rows in messages (None: positions), the columns named in
    kept are no inputs and are left out."""
    if not hasattr(columns, "keys") or not hasattr(columns, "__getitem__"):
        raise TypeError(f"expected a mapping of input names to columns (a dict or a pandas "
                        f"DataFrame), got {type(columns).__name__}")
    import numpy as np

    names = [name for name in columns.keys() if name not in kept]
    if not names and not kept:
        raise ValueError("no input columns given: name at least one input")
    numbers_: list[tuple[int, Any]] = []
    texts: list[tuple[int, Any]] = []
    lengths: dict[str, int] = {}
    for name in names:
        index = input_index(name)
        given = columns[name]
        try:
            cells = _units.column_in_si(name, given, units or {}, mark,
                                        lambda n, g: column(n, g, labels))
        except MemoryError:
            raise out_of_memory(f"input {name!r}", len(given)) from None
        lengths[name] = len(cells)
        is_numbers = isinstance(cells, np.ndarray) and cells.dtype.kind == "f"
        (numbers_ if is_numbers else texts).append((index, cells))
    if len(set(lengths.values())) > 1:
        listed = ", ".join(f"{name} has {length}" for name, length in lengths.items())
        raise ValueError(f"the columns differ in length: {listed}")
    rows = lengths[names[0]] if names else len(columns)
    return rows, numbers_, texts
