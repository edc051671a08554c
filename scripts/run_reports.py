"""What the scripts that read quorbel-run's JSON reports share."""
import pathlib


def report_files(arguments):
    """The files named on the command line, a folder standing for the *.json files in it."""
    for argument in arguments:
        path = pathlib.Path(argument)
        if path.is_dir():
            yield from sorted(path.glob("*.json"))
        else:
            yield path
