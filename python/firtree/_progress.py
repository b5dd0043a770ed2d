"""The progress bar of a long call (``progress=True``): tqdm, imported only then.

The compiled part asks ``current()`` for the update of the calling thread's
bar when a call starts, and calls it with (designs, done, total) from the
calling thread, at most ten times a second and once at the end.
"""

from __future__ import annotations

import contextlib
import importlib
import threading
from collections.abc import Iterator, Mapping
from typing import Any, Callable

_shown = threading.local()


def current() -> Callable[[int, int, int], None] | None:
    """The update of the bar of this thread's call, or None."""
    update: Callable[[int, int, int], None] | None = getattr(_shown, "update", None)
    return update


def options_of(progress: Any) -> dict[str, Any] | None:
    """tqdm's arguments for ``progress``: None for no bar."""
    if progress is None or progress is False:
        return None
    if progress is True:
        return {}
    if isinstance(progress, Mapping):
        return dict(progress)
    raise TypeError("progress must be True, False or a mapping of tqdm's arguments, not "
                    f"{type(progress).__name__}")


@contextlib.contextmanager
def shown(progress: Any, total: int | None = None, unit: str = "design") -> Iterator[None]:
    """Shows a bar for the call made within, when ``progress`` asks for one.

    ``total`` is what the bar counts to when the caller knows it (the rows of
    a batch); a study tells its own. The bar counts designs, or the parts of
    the total a study counts in (the local runs of an optimisation), with
    the designs beside them.
    """
    options = options_of(progress)
    if options is None:
        yield
        return
    # tqdm.auto: a widget in a notebook, a line on a terminal (tqdm ships no types).
    tqdm: Any = importlib.import_module("tqdm.auto").tqdm
    bar = tqdm(**{"total": total, "unit": unit, **options})

    def update(designs: int, done: int, whole: int) -> None:
        if whole and bar.total != whole:
            bar.total = whole
        if designs != done:
            bar.set_postfix(designs=designs, refresh=False)
        if done > bar.n:
            bar.update(done - bar.n)

    previous = current()
    _shown.update = update
    try:
        yield
    finally:
        _shown.update = previous
        bar.close()
