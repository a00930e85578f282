# What the tmux end-to-end scripts share, sourced with `name` set: a tmux server of their own
# (`t`), a work folder removed at the end however the script ends, and `wait_for` on the pane of
# the session `e2e`.
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }
work=$(mktemp -d "/tmp/$name-XXXXXX")
socket="$name-$$"
t() { tmux -L "$socket" "$@"; }
cleanup() { t kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# Waits until the pane shows `text` (a fixed string), at most 10 s.
wait_for() {
    for _ in $(seq 100); do
        if t capture-pane -p -t e2e | grep -qF -- "$1"; then return 0; fi
        sleep 0.1
    done
    echo "FAIL: the pane never showed: $1"
    t capture-pane -p -t e2e
    exit 1
}
