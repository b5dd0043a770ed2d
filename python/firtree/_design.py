"""Design files: one design kept as a small TOML file, read and written by
the same compiled reader firtree-calc uses (``firtree-calc --design FILE``).

>>> design = firtree.load_design("stage5.toml")       # doctest: +SKIP
>>> firtree.calculate(design.inputs, mark=design.mark)  # doctest: +SKIP
"""

from __future__ import annotations

import math
import os
from collections.abc import Mapping
from dataclasses import dataclass, field
from typing import Any

from . import _columns, _core

__all__ = ["Design", "DesignFileError", "load_design", "save_design"]

#: A design file that cannot be read: its message names the file, the line
#: and the key (``opt.toml:7: [inputs] B2: '0.15x' is not a valid floating
#: point value``). Also a ValueError.
DesignFileError = _core.DesignFileError


@dataclass(frozen=True)
class Design:
    """A design file's contents, ready for every function of the module.

    ``inputs`` are texts read with ``mark``: ``firtree.calculate(d.inputs,
    mark=d.mark)``; ``allowables`` are in Pa (``allowables=d.allowables``),
    ``tolerances`` texts for ``firtree.tolerance(d.tolerances, d.inputs,
    mark=d.mark)`` and ``vary`` (FROM, TO) texts for ``firtree.optimize(...,
    vary=d.vary)``. The other fields are the file's [design] table ("" for a
    key it does not have).
    """

    title: str = ""
    project: str = ""
    part: str = ""
    revision: str = ""
    author: str = ""
    mark: str = "."
    inputs: dict[str, str] = field(default_factory=dict)
    allowables: dict[str, float] = field(default_factory=dict)
    tolerances: dict[str, str] = field(default_factory=dict)
    vary: dict[str, tuple[str, str]] = field(default_factory=dict)


def load_design(path: str | os.PathLike[str]) -> Design:
    """The design file at ``path``, every value checked as firtree-calc
    checks it; DesignFileError (a ValueError) names the file, the line and
    the key of the first problem, OSError a file that cannot be opened."""
    read: dict[str, Any] = _core.read_design_file(os.fspath(path))
    return Design(**read)


def _text(what: str, name: str, value: Any, mark: str, units: Mapping[str, str]) -> str:
    """A value as a design file's text: a text as it is, a number as the
    shortest text that reads back as the same double, with mark, in the unit
    units gives name (SI without)."""
    if isinstance(value, str):
        return _columns.text(what, value)
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"{what} must be a text or a number, not {type(value).__name__}")
    number = float(value)
    if not math.isfinite(number):
        raise ValueError(f"{what}: {number!r} is no value a design can have")
    return _core.design_value_text(name, number, units.get(name, ""), mark)


def save_design(path: str | os.PathLike[str],
                inputs: Mapping[str, str | float] | Design | None = None, /, *,
                allowables: Mapping[str, str | float] | None = None,
                tolerances: Mapping[str, str | float] | None = None,
                vary: Mapping[str, tuple[str | float, str | float]] | None = None,
                title: str | None = None, project: str | None = None, part: str | None = None,
                revision: str | None = None, author: str | None = None,
                mark: str | None = None, units: Mapping[str, str] | None = None) -> None:
    """Writes a design file that ``load_design`` and ``firtree-calc --design``
    read back as the same values: numbers as their shortest round-trip texts,
    texts as given. ``units`` writes the numbers of the inputs and allowables
    it names in a unit (``{"B2": "mm", "SectionTotal": "MPa"}``: ``"150 mm"``,
    the same double). ``inputs`` may be a Design, whose every field the
    keyword arguments given override; the file is written whole (a temporary
    file in the same folder, renamed over ``path``)."""
    units_ = {} if units is None else dict(units)
    base = inputs if isinstance(inputs, Design) else Design()
    given = {} if inputs is None or isinstance(inputs, Design) else inputs
    if not isinstance(given, Mapping):
        raise TypeError(f"inputs must be a mapping of input names or a Design, not "
                        f"{type(given).__name__}")
    mark_ = base.mark if mark is None else mark
    if mark_ not in (".", ","):
        raise ValueError(f"mark must be '.' or ',', not {mark_!r}")
    texts = dict(base.inputs) if not given else {}
    for name, value in given.items():
        _columns.input_index(name)
        texts[name] = _text(f"input {name!r}", name, value, mark_, units_)
    allowed = {name: _text(f"allowable {name!r}", name, value, mark_, units_)
               for name, value in (base.allowables if allowables is None else allowables).items()}
    widths = {name: _text(f"tolerance {name!r}", name, value, mark_, units_)
              for name, value in (base.tolerances if tolerances is None else tolerances).items()}
    ranges = {}
    for name, bounds in (base.vary if vary is None else vary).items():
        if not isinstance(bounds, (tuple, list)) or len(bounds) != 2:
            raise TypeError(f"the range of {name!r} must be a pair (lo, hi), not {bounds!r}")
        ranges[name] = ":".join(_text(f"the range of {name!r}", name, bound, mark_, units_)
                                for bound in bounds)
    header = [base.title if title is None else title, base.project if project is None else project,
              base.part if part is None else part,
              base.revision if revision is None else revision,
              base.author if author is None else author, mark_]
    _core.write_design_file(os.fspath(path), header, list(texts.items()), list(allowed.items()),
                            list(widths.items()), list(ranges.items()))
