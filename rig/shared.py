"""The names the C++ and assembly sources define, for the rig's Python and the tests': the DOS
build generates them (tools/shared-names, rig/shared_names.cmake) from platform/pc.h,
platform/exit_status.h and the rig's headers of PC_CONST constants, and from the objects
BRIGHTBG's, the keeper's, the switch's and the detection's sources compile to, their messages
and exit statuses among them. Each constant is a name of this module; COMPILED holds the
objects."""
import importlib.util
import os

import paths

_GENERATED = os.path.join(paths.DOS_BUILD, "generated", "shared_names.py")
if not os.path.exists(_GENERATED):
    raise ImportError("%s is missing: the DOS build makes it (make, make demo)" %
                      os.path.relpath(_GENERATED, paths.ROOT))
_spec = importlib.util.spec_from_file_location("shared_names", _GENERATED)
_names = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_names)
globals().update({k: v for k, v in vars(_names).items() if not k.startswith("__")})


def message(source, name):
    """A message of a C++ source as DOS writes it, "\\n" as CR LF: the compiled text, less its
    NUL."""
    text = COMPILED[source][name]  # noqa: F821, one of the generated names above
    assert text.endswith(b"\0"), "%s of %s is no string" % (name, source)
    return text[:-1].replace(b"\n", b"\r\n")


def number(source, name, signed=False):
    """A constant a C++ source defines, as compiled."""
    return int.from_bytes(COMPILED[source][name], "little", signed=signed)  # noqa: F821


def exit_statuses(program):
    """{name: value} of the exit statuses that PROGRAM (ENDS_BRIGHTBG or ENDS_BRIGHTKP) ends
    with: the rows of platform/exit_status.h that name it, as compiled (each status NAME with its
    NAME_PROGRAMS)."""
    source = "run/main.cpp"
    compiled = COMPILED[source]  # noqa: F821, one of the generated names above
    return {name: number(source, name) for name in compiled
            if name + "_PROGRAMS" in compiled and number(source, name + "_PROGRAMS") & program}
