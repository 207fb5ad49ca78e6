# What the end-to-end scripts share: a private tmux server with one pane "e2e", a scratch
# directory ($work) removed at the end, and waiting for what the pane shows.
# Sourced after setting `socket`; `wait_skip`, when set, is a text whose showing skips the
# test (exit 77).
work=$(mktemp -d)
T() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { T kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

pane() { T capture-pane -p -t e2e 2>/dev/null; }

fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    pane
    exit 1
}

# Waits until the pane shows the text (a fixed string), at most $2 seconds (default 10).
wait_for() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        pane | grep -qF -- "$text" && return 0
        if [ -n "${wait_skip:-}" ] && pane | grep -qF -- "$wait_skip"; then
            echo "SKIP: the pane shows: $wait_skip"
            exit 77
        fi
        sleep 0.05
    done
    fail "waited for: $text"
}

keys() { T send-keys -t e2e -H "$@"; }  # bytes as the terminal would send them
text() { T send-keys -t e2e -l "$1"; }  # UTF-8 text, typed
