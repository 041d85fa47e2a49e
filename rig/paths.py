"""Where the rig and the tests find what make builds, and where the tests keep the files of failed
cases."""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
DOS_BUILD = os.path.join(BUILD, "dos")  # the DOS build's CMake binary directory
PROGRAM = os.path.join(BUILD, "BRIGHTBG.COM")
PROGRAM_MAP = os.path.join(BUILD, "BRIGHTBG.map")  # its link map: where its memory need is
HARNESS = os.path.join(DOS_BUILD, "HARNESS.COM")
MODE_SET = os.path.join(BUILD, "MODE3.COM")  # the release's plain text mode set
# The program builds a case may name: the real one, and the controls that must fail.
PROGRAMS = {
    "BRIGHTBG.COM": PROGRAM,
    "noguard": os.path.join(DOS_BUILD, "noguard.com"),  # without the pre-386 refusal
    "noswitch": os.path.join(DOS_BUILD, "noswitch.com"),  # without the intensity switch
    "BRIGHTKP.COM": os.path.join(BUILD, "BRIGHTKP.COM"),  # the resident keeper
}
# The keeper's control builds (tests/e2e/programs/controls.cmake), each with its link map beside it.
KEEPER_CONTROLS = ("kpnohook", "kpnomode", "kpnovesa", "kpnofont", "kpearly")
PROGRAMS.update({name: os.path.join(DOS_BUILD, name + ".com") for name in KEEPER_CONTROLS})
# The keeper builds' link maps, where their resident size is.
KEEPER_MAPS = {
    "BRIGHTKP.COM": os.path.join(BUILD, "BRIGHTKP.map"),
    **{name: os.path.join(DOS_BUILD, name + ".map") for name in KEEPER_CONTROLS},
}
MODEL = os.path.join(BUILD, "host", "tests", "e2e", "model", "e2e_model")
KEEP = os.path.join(BUILD, "e2e")  # reports and screenshots of failed cases
