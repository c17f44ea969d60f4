#!/usr/bin/env bash
# Every engine class with virtual functions keeps its virtual table in the engine's library alone
# (docs/engine-core.md, "Plug-ins"): a class is a library's when its table lies there, and a class
# whose virtual functions are all inline has a weak copy of its table in every library that makes
# one of its objects, which a program that links that library takes for the engine's objects too.
# Lists each engine class whose table one of the libraries given also defines, and fails when it
# finds one (the class needs a virtual function, its destructor at least, defined in the engine).
#
#   scripts/engine-tables.sh <nm> <libVisionEngine.so> <library.so>...
set -euo pipefail
nm=$1
engine=$2
shift 2
tables() { "$nm" -DC --defined-only "$1" | sed -n "s/^[0-9a-f]* $2 vtable for //p" | grep -v '^std::\|^__gnu_cxx::' | sort -u; }
engineTables=$(tables "$engine" '[A-Za-z]')
found=0
for library in "$@"; do
  while IFS= read -r class; do
    [ -n "$class" ] || continue
    echo "engine tables: the table of '$class' is in $(basename "$library") too"
    found=$((found + 1))
  done < <(comm -12 <(tables "$library" 'V') <(printf '%s\n' "$engineTables"))
done
echo "engine tables: $found engine classes with a table outside the engine"
[ "$found" -eq 0 ]
