# shellcheck shell=sh disable=SC2034  # sourced: its names are used by the scripts that source it
# What the release files (BRIGHTBG.ZIP, BRIGHTBG.IMG) share, sourced by tools/make-package and
# tools/make-floppy: the build directory, the programs they carry, and the one time every file
# in them carries, so that one commit always gives the same bytes.

# The build directory that holds the programs and receives the release files.
build=${BUILD:-build}

# The DOS programs of a release, built into $build: BIN\ in the package, the floppy's root.
RELEASE_PROGRAMS="BRIGHTBG.COM BRIGHTKP.COM MODE3.COM"

# Their DOS manuals, from docs/: DOC\BRIGHTBG\ in the package, the floppy's root.
RELEASE_MANUALS="BRIGHTBG.TXT BRIGHTKP.TXT"

# The release's time, in seconds since 1970: SOURCE_DATE_EPOCH when it is set, otherwise the
# last commit's time. The archivers write it as local time, so the zone is fixed to UTC.
release_time() {
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "$SOURCE_DATE_EPOCH"
  else
    git log -1 --format=%ct
  fi
}
export TZ=UTC

# Gives every file and directory under $1 the release's time and the modes a fresh checkout
# would have (the umask would otherwise reach the archive).
settle_tree() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$(release_time)" {} +
}

# Zips the tree under directory $1 into $2 (a path from the top of the tree): its entries in
# byte order of their names, without the extra fields that hold owners and finer times.
zip_tree() {
  out=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | zip -q -X -@ "$out")
}
