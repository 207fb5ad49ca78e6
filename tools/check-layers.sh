#!/bin/sh
# The layers of the sources, checked on their #include lines: the interpreter (term, reader,
# engine, builtins, output, toplevel) reaches the environment (ide, screen) only through the
# interfaces it declares itself, and platform/ is the lowest layer, including nothing above it.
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
if grep -n '#include "' platform/* | grep -v '#include "platform/'; then bad=1; fi
if [ "$bad" -ne 0 ]; then
    echo "check-layers: the includes above cross a layer the wrong way" >&2
    exit 1
fi
echo "check-layers: the interpreter reaches no environment code; platform/ includes nothing above it"
