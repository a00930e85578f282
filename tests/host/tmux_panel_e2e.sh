#!/usr/bin/env bash
# End to end through a real terminal: kupc in tmux with two diskettes for A:. F11 opens the panel
# of the diskettes and the printer over the PC's screen; N swaps the diskette and W protects it,
# the panel shows it, and closing it leaves the pane exactly as before. DOS then lists the second
# diskette and meets its write-protect tab; the panel takes the tab off and Retry writes.
# Usage: tmux_panel_e2e.sh KUPC
set -euo pipefail
kupc="$1"
name=kupc-panel-e2e
source "$(dirname "$0")/tmux_common.sh"

mkdir -p "$work/c" "$work/d1" "$work/d2"
echo first > "$work/d1/FIRST.TXT"
echo second > "$work/d2/SECOND.TXT"
t new-session -d -s e2e -x 80 -y 25 \
    "$kupc --data-dir $work/data --no-autoexec --date 1994-03-15 --time 10:30 --drive C=$work/c \
     --drive A=$work/d1,floppy --disk A=$work/d2; echo \"kupc ended \$?\"; sleep 60"
wait_for 'C:\>'
t send-keys -t e2e 'dir a:' Enter
wait_for 'FIRST    TXT'
sleep 0.3
before=$(t capture-pane -p -t e2e)

t send-keys -t e2e F11
wait_for 'Diskettes and printer'
wait_for 'A:  diskette 1 of 2   in         writable'
t send-keys -t e2e n
wait_for 'A:  diskette 2 of 2   in         writable'
t send-keys -t e2e w
wait_for 'write-protected'
t send-keys -t e2e p
wait_for 'Printer: off'
t send-keys -t e2e F11
for _ in $(seq 50); do
    after=$(t capture-pane -p -t e2e)
    [ "$after" = "$before" ] && break
    sleep 0.1
done
[ "$after" = "$before" ] || { echo "FAIL: the screen after the panel differs"; diff <(echo "$before") <(echo "$after"); exit 1; }

t send-keys -t e2e 'dir a:' Enter
wait_for 'SECOND   TXT'
t send-keys -t e2e 'echo x > a:\new.txt' Enter
wait_for 'Write protect error writing drive A'
t send-keys -t e2e F11
wait_for 'Diskettes and printer'
t send-keys -t e2e w Escape
sleep 0.3
t send-keys -t e2e r
for _ in $(seq 50); do [ -f "$work/d2/NEW.TXT" ] && break; sleep 0.1; done
[ -f "$work/d2/NEW.TXT" ] || { echo "FAIL: Retry did not write to the second diskette"; t capture-pane -p -t e2e; exit 1; }
t send-keys -t e2e C-]
wait_for 'kupc ended 0'
echo "tmux panel end-to-end: all passed"
