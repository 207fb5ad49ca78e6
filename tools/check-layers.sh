#!/bin/sh
# The layers of the sources, checked on their #include lines:
# - term/ (nodes, atoms, the store, the error numbers) is the interpreter's base: it includes
#   nothing but itself;
# - the interpreter's modules (reader, engine, builtins, output) reach the top level only
#   through the headers the run object exports: toplevel/Interpreter.h (the run object),
#   toplevel/RunSettings.h (its set-up) and toplevel/ReadStoreSolve.h (the loop consult runs);
# - the interpreter (term, reader, engine, builtins, output, toplevel) reaches the environment
#   (ide, screen) only through the interfaces it declares itself, and screen/ reaches nothing
#   of ide/;
# - platform/ is the lowest layer, including nothing above it.
# Prints each include that crosses a layer the wrong way, and fails when there is one.
# Usage: tools/check-layers.sh [SOURCE_ROOT]
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/src" || exit 2
bad=0
# exercise/ (the checker of programs against exercises) is called by the environment and the
# browser, and calls only the interpreter, so it reaches no environment code either.
for dir in term reader engine builtins output toplevel exercise; do
    if grep -n '#include "\(ide\|screen\)/' "$dir"/*; then bad=1; fi
done
if grep -n '#include "' term/* | grep -v '#include "term/'; then bad=1; fi
for dir in reader engine builtins output; do
    if grep -n '#include "toplevel/' "$dir"/* |
        grep -v '#include "toplevel/\(Interpreter\|RunSettings\|ReadStoreSolve\)\.h"'; then
        bad=1
    fi
done
if grep -n '#include "ide/' screen/*; then bad=1; fi
if grep -n '#include "' platform/* | grep -v '#include "platform/'; then bad=1; fi
if [ "$bad" -ne 0 ]; then
    echo "check-layers: the includes above cross a layer the wrong way" >&2
    exit 1
fi
echo "check-layers: term/ includes only itself; the modules reach toplevel/ only through the run object's headers; the interpreter reaches no environment code; platform/ includes nothing above it"
