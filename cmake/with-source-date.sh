#!/bin/sh
# Linker launcher: runs the link command with SOURCE_DATE_EPOCH read from the file given first, so
# that the linker writes that time (the commit's) into the PE header instead of the current time.
# GNU ld reads SOURCE_DATE_EPOCH; lld (14) does not, and with --lld gets the time as its
# /timestamp option instead.
# Usage: with-source-date.sh [--lld] <file with the epoch seconds> <link command...>
lld=""
if [ "$1" = "--lld" ]; then
  lld=1
  shift
fi
epoch_file=$1
shift
SOURCE_DATE_EPOCH=$(cat "$epoch_file") || exit 1
export SOURCE_DATE_EPOCH
if [ -n "$lld" ]; then
  exec "$@" "-Wl,--Xlink=-timestamp:$SOURCE_DATE_EPOCH"
fi
exec "$@"
