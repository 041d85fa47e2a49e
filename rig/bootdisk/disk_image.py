"""The boot floppy of one case: the boot-disk loader (loader.cpp, with the little DOS of dos.cpp),
the case's start state, command tail and file list in its last sector, and the files behind it.
Its numbers come from disk.h and platform/pc.h, through shared.py."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import paths  # noqa: E402, after the sys.path set-up above
import shared  # noqa: E402, after the sys.path set-up above
import start_state  # noqa: E402, after the sys.path set-up above
from report import ARGUMENTS_TAIL  # noqa: E402, after the sys.path set-up above

LOADER = os.path.join(paths.DOS_BUILD, "bootdisk.bin")
BRIGHTBG_NAME = "BRIGHTBG.COM"  # the file a harness case runs

SECTOR = shared.SECTOR_BYTES
FLOPPY_SIZE = SECTOR * shared.SECTORS_PER_TRACK * shared.HEADS * shared.CYLINDERS
FILES_MAX = shared.DISK_FILES_MAX
FILE_NAME_BYTES = shared.FILE_NAME_BYTES
FILES_BYTES_MAX = (shared.FILE_SEGMENT_END - shared.FILE_SEGMENT) * shared.PARAGRAPH_BYTES
TAIL_SIZE = shared.PSP_TAIL_BYTES  # PSP:0080h-00FFh: length, text, CR


def build_image(path, start, program=paths.PROGRAM, hold=False, loader=LOADER, tail=None,
                files=None, program_reports=False):
    """Writes the 1.44 MB boot floppy: the loader with the case's start state (by field name), the
    command tail and the list of files in its last sector, the files behind it. The files are
    [(name, path)], the program it runs first; by default the program alone, as BRIGHTBG.COM.
    With program_reports that program writes the report to its file (KEEPCHK.COM), else the
    loader reports on it. With hold the loader keeps the screen after the report instead of
    ending the emulator. The command tail is the harness's with the start's arguments, or
    `tail`."""
    with open(loader, "rb") as f:
        image = bytearray(f.read())
    if len(image) % SECTOR or len(image) < 2 * SECTOR:
        raise ValueError("%s is no loader image" % loader)
    if files is None:
        files = [(BRIGHTBG_NAME, program)]
    if len(files) > FILES_MAX:
        raise ValueError("%d files: the loader takes %d" % (len(files), FILES_MAX))
    contents = []
    for _, file_path in files:
        with open(file_path, "rb") as f:
            contents.append(f.read())
    if sum(len(c) for c in contents) > FILES_BYTES_MAX:
        raise ValueError("the files outgrow the loader's file segment")
    if tail is None:
        tail = ARGUMENTS_TAIL if start.get("arguments") else b""
    if len(tail) > TAIL_SIZE - 2:
        raise ValueError("command tail too long")
    # struct case_params in loader.cpp, with struct disk_file of rig/bootdisk/dos.hpp.
    listed = b"".join(struct.pack("<%dsH" % FILE_NAME_BYTES, name.upper().encode("ascii"),
                                  len(data)) for (name, _), data in zip(files, contents))
    params = (start_state.pack(dict(start, hold=hold))
              + (bytes([len(tail)]) + tail + b"\r").ljust(TAIL_SIZE, b"\0")
              + struct.pack("<BB", int(program_reports), len(files)) + listed)
    image[-SECTOR:] = params.ljust(SECTOR, b"\0")
    image += b"".join(contents)
    with open(path, "wb") as f:
        f.write(bytes(image).ljust(FLOPPY_SIZE, b"\0"))
