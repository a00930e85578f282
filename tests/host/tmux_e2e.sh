#!/usr/bin/env bash
# End to end through a real terminal: kupc runs interactively inside tmux on the demo disk. Types
# DIR and reads the listing back from the pane, copies a file to the diskette, stops a looping
# batch file with Ctrl+C, checks the message of a terminal smaller than 80x25, powers off with
# Ctrl+] and finds the terminal restored; then the same after kupc is killed by a signal.
# The viewer KuDir is driven through its menus with the terminal's own keys, and KuInstal installs
# the package from the distribution diskette in B: into a new directory whose KuDir then runs.
# Usage: tmux_e2e.sh KUPC
set -euo pipefail
kupc="$1"
name=kupc-e2e
source "$(dirname "$0")/tmux_common.sh"

start() {
    # After kupc ends, the wrapper reports its exit code and whether the terminal is cooked again.
    t new-session -d -s e2e -x 80 -y 25 \
        "bash -c 'echo \$\$ > $work/pid; exec $kupc --data-dir $work --date 1994-03-15 --time 10:30'; \
         echo \"kupc ended \$?\"; \
         stty -a | grep -q ' icanon' && stty -a | grep -q ' echo ' && echo 'terminal cooked'; sleep 60"
}

start
wait_for 'C:\>'
t send-keys -t e2e 'dir' Enter
wait_for ' Directory of C:\'
wait_for 'AUTOEXEC BAT'
wait_for 'bytes free'
t send-keys -t e2e 'copy c:\dos\edit.com a:' Enter
wait_for '1 file(s) copied'
[ -f "$work/demo/A/EDIT.COM" ] || { echo "FAIL: EDIT.COM did not reach the diskette folder"; exit 1; }
t send-keys -t e2e 'type c:\docs\notes.txt' Enter
wait_for 'ask about the new hard disk'

# The viewer from a real terminal: its list with the line-drawing characters, Alt+letter into
# the Action menu, F10 and arrows along the menu bar into the Options form with a visible
# cursor, and the quit question; the DOS screen comes back.
t send-keys -t e2e 'kudir' Enter
wait_for 'Version 1.02'
wait_for '╚══════'
wait_for 'C:\DOCS\NOTES.TXT'
t send-keys -t e2e M-a
wait_for 'enter marKing mode'
t send-keys -t e2e Escape
t send-keys -t e2e F10
t send-keys -t e2e Right Right Enter
wait_for 'Comparison directory path'
[ "$(t display -p -t e2e '#{cursor_flag}')" = "1" ] || { echo "FAIL: no cursor in the Options form"; exit 1; }
t send-keys -t e2e Escape
t send-keys -t e2e Escape
wait_for 'Quit - Are you sure?'
t send-keys -t e2e y
wait_for 'ask about the new hard disk'

# KuInstal from the distribution diskette in B: into a new directory, then the installed KuDir.
t send-keys -t e2e 'b:' Enter
wait_for 'B:\>'
t send-keys -t e2e 'kuinstal' Enter
wait_for 'Press "S" to display the Start Installation menu'
t send-keys -t e2e s
wait_for 'destination path (suggestion:  c:\Ku)'
t send-keys -t e2e End 2
t send-keys -t e2e M-s
wait_for 'Done!  Press a key to continue'
t capture-pane -p -t e2e | grep -qF 'c:\Ku2\KuRead.ME -- created successfully!' ||
    { echo "FAIL: no success line for the read-me"; t capture-pane -p -t e2e; exit 1; }
t send-keys -t e2e x
t send-keys -t e2e M-x
wait_for 'Quit - Are you sure?'
t send-keys -t e2e y
wait_for 'B:\>'
cmp -s "$work/demo/B/KUDIR.HLP" "$work/demo/C/KU2/KUDIR.HLP" || { echo "FAIL: the manual was not copied"; exit 1; }
t send-keys -t e2e 'c:\ku2\kudir' Enter
wait_for 'File usage directory'
t send-keys -t e2e Escape
wait_for 'Quit - Are you sure?'
t send-keys -t e2e y
wait_for 'B:\>'
t send-keys -t e2e 'c:' Enter
t send-keys -t e2e 'type c:\docs\notes.txt' Enter
wait_for 'ask about the new hard disk'

# A terminal smaller than 80x25 gets a message instead of a cut screen, and the screen comes back.
t resize-window -t e2e -x 60 -y 20
wait_for 'at least 80x25'
t resize-window -t e2e -x 80 -y 25
wait_for 'ask about the new hard disk'

# A batch file typed with COPY CON that loops for ever stops on Ctrl+C.
t send-keys -t e2e 'copy con loop.bat' Enter ':top' Enter 'goto top' Enter C-z Enter
wait_for '1 file(s) copied'
t send-keys -t e2e 'loop' Enter
sleep 0.3
t send-keys -t e2e C-c
wait_for 'Terminate batch job (Y/N)?'
t send-keys -t e2e y
wait_for 'Terminate batch job (Y/N)? y'

# F12 is the hot key; the PC goes on running.
t send-keys -t e2e F12
t send-keys -t e2e 'ver' Enter
wait_for 'MS-DOS Version 5.00'

t send-keys -t e2e C-]
wait_for 'kupc ended 0'
wait_for 'terminal cooked'
[ "$(t display -p -t e2e '#{alternate_on}')" = "0" ] || { echo "FAIL: still on the alternate screen"; exit 1; }
# A second session keeps the server up: killing its only session makes the server exit, and a
# new session asked for meanwhile reaches the server as it goes ("server exited unexpectedly").
t new-session -d -s keep 'sleep 600'
t kill-session -t e2e

# Killed by a signal: the terminal is restored all the same.
start
wait_for 'C:\>'
kill -TERM "$(cat "$work/pid")"
wait_for 'kupc ended 143'
wait_for 'terminal cooked'
echo "tmux end-to-end: all passed"
