#!/bin/sh
# The programs of the command build no standard streams (std::ios_base::Init,
# the eight streams and the classic locale with its facets) at their start:
# the constructor is neither in the program nor asked of a library.
#   no_standard_streams.sh PROGRAM...
status=0
for program in "$@"; do
  if ! symbols=$(nm "$program" 2>&1); then
    echo "$program: $symbols"
    status=1
  elif printf '%s\n' "$symbols" | grep -q '_ZNSt8ios_base4InitC'; then
    echo "$program builds the standard streams at its start: include CLI11 through command/cli.h"
    status=1
  fi
done
exit $status
