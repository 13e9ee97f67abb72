#!/bin/sh
# Linker launcher: runs the link command with SOURCE_DATE_EPOCH read from the file given first, so
# that the linker writes that time (the commit's) into the PE header instead of the current time.
# Usage: with-source-date.sh <file with the epoch seconds> <link command...>
epoch_file=$1
shift
SOURCE_DATE_EPOCH=$(cat "$epoch_file") || exit 1
export SOURCE_DATE_EPOCH
exec "$@"
