#!/usr/bin/env bash
# End to end through a real terminal: kupc --watch C on the demo disk inside tmux. Host commands
# read and make files in drive C:'s folder while the PC sits at its prompt with KuRes loaded;
# KuDir then lists them, with the programs' names when kupc watches with fanotify.
# Usage: tmux_watch_e2e.sh KUPC
set -euo pipefail
kupc="$1"
name=kupc-watch-e2e
source "$(dirname "$0")/tmux_common.sh"

t new-session -d -s e2e -x 80 -y 25 \
    "$kupc --data-dir $work --date 1994-03-15 --time 10:30 --watch C; echo \"kupc ended \$?\"; sleep 60"
wait_for 'KuRes successfully loaded'
wait_for 'C:\>'

# The host's own work, beside the PC.
c="$work/demo/C"
cat "$c/DOCS/REPORT.TXT" > /dev/null
echo "made on the host" > "$c/WORK/From the host.txt"

t send-keys -t e2e 'kudir' Enter
wait_for 'Version 1.02'
wait_for 'C:\DOCS\REPORT.TXT'
wait_for 'C:\WORK\FROMTH~1.TXT'
list=$(t capture-pane -p -t e2e)
t send-keys -t e2e M-x
wait_for 'Quit - Are you sure?'
t send-keys -t e2e y
wait_for 'C:\>'
t send-keys -t e2e C-]
wait_for 'kupc ended 0'
wait_for 'kupc: host file use: '
if t capture-pane -p -t e2e | grep -qF 'with fanotify'; then
    echo "$list" | grep -E 'R +1 CAT .*C:\\DOCS\\REPORT\.TXT' >/dev/null ||
        { echo "FAIL: REPORT.TXT not read by CAT"; echo "$list"; exit 1; }
    echo "$list" | grep -E 'RW +1 BASH .*C:\\WORK\\FROMTH~1\.TXT' >/dev/null ||
        { echo "FAIL: the host's new file not made by BASH"; echo "$list"; exit 1; }
else
    wait_for 'with inotify, which cannot name the programs'
fi
echo "tmux watch end-to-end: all passed"
