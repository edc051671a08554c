"""For the tests of the plotting scripts: matplotlib (Agg), from Debian's python3 where the one running
has none, and the figures a script saves, kept to be read back just as they were written.

Importing it without any matplotlib ends the test as skipped (status 77)."""
import os
import pathlib
import sys

DEBIAN_PYTHON = "/usr/bin/python3"
try:
    import matplotlib
except ImportError:
    # As the scripts do: Debian's python3 has Debian's matplotlib.
    if os.path.exists(DEBIAN_PYTHON) and sys.executable != DEBIAN_PYTHON:
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(sys.argv[0])] + sys.argv[1:])
    print("%s: no matplotlib, skipped" % pathlib.Path(sys.argv[0]).stem, file=sys.stderr)
    sys.exit(77)
matplotlib.use("Agg")
import matplotlib.figure  # noqa: E402


class Kept_figures(dict):
    """While it is entered, every figure saved, under the name of its file."""

    def __enter__(self):
        self.save = matplotlib.figure.Figure.savefig
        kept = self

        def keep(figure, path, *args, **kwargs):
            kept[pathlib.Path(path).name] = figure
            return kept.save(figure, path, *args, **kwargs)

        matplotlib.figure.Figure.savefig = keep
        return self

    def __exit__(self, *_):
        matplotlib.figure.Figure.savefig = self.save
