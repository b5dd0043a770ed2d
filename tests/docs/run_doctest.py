#!/usr/bin/env python3
"""Runs a document's Python blocks as one doctest: arguments are the
document's name, then pairs of (first line number, block text). Blocks share
one namespace, in order. Prints 'ran N examples' and exits 1 on a failure."""

import doctest
import sys


def main() -> int:
    name = sys.argv[1]
    pairs = sys.argv[2:]
    flags = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE
    runner = doctest.DocTestRunner(optionflags=flags)
    parser = doctest.DocTestParser()
    namespace: dict = {"__name__": "__docs__"}
    for index in range(0, len(pairs), 2):
        first_line, text = int(pairs[index]), pairs[index + 1]
        # doctest numbers an example's line from the test's line number + 1.
        test = parser.get_doctest(text, namespace, f"{name}:{first_line}", name, first_line - 2)
        runner.run(test, clear_globs=False)
        namespace = test.globs  # the next block sees what this one defined (DocTest copies)
    result = runner.summarize(verbose=False)
    print(f"ran {result.attempted} examples")
    return 1 if result.failed else 0


if __name__ == "__main__":
    sys.exit(main())
