#!/bin/sh
# The header check's compiler launcher: runs the compile it is given, which
# parses only (-fsyntax-only) and so writes no object file, then writes the
# empty object file the build waits for, so that a later build skips the
# header until it or a header it includes changes.
output=
previous=
for argument in "$@"; do
  [ "$previous" = -o ] && output=$argument
  previous=$argument
done
"$@" || exit
: >"$output"
