#!/usr/bin/env bash
# hand_ctl's bash completion: what it offers where, and that every command
# word it offers is one hand_ctl takes. Usage: hand_ctl_completion_test.sh
# COMPLETION_FILE HAND_CTL
set -euo pipefail
completion=$1
hand_ctl=$2
# shellcheck source=/dev/null
source "$completion"
failures=0

# The candidates for the command line "$@", the cursor at its end. COMP_WORDS
# is split as bash splits it: each ':' a word of its own.
offered() {
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMP_WORDS=()
    local word rest
    for word in "$@"; do
        rest=$word
        while [[ $rest == *:* ]]; do
            if [[ -n ${rest%%:*} ]]; then COMP_WORDS+=("${rest%%:*}"); fi
            COMP_WORDS+=(":")
            rest=${rest#*:}
        done
        if [[ -n $rest || -z $word ]]; then COMP_WORDS+=("$rest"); fi
    done
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _hand_ctl
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
}

expect() {
    local want=$1
    shift
    local got
    got=$(offered "$@")
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$*' offers '$got', not '$want'"
        failures=$((failures + 1))
    fi
}

# The ports as `hand_ctl list` prints them, from a stand-in that prints two.
lister=$(mktemp)
trap 'rm -f "$lister"' EXIT
# shellcheck disable=SC2016 # the stand-in's own $1
printf '#!/bin/sh\n[ "$1" = list ] && printf "/dev/ttyUSB0\\tUSB 串口\\n/run/user/1/quenvaro-ports/hand-sim-42\\t模拟控制板\\n"\n' >"$lister"
chmod +x "$lister"
expect "/dev/ttyUSB0 /run/user/1/quenvaro-ports/hand-sim-42 rfc2217:// socket:// " "$lister" -p ""
expect "/run/user/1/quenvaro-ports/hand-sim-42 " "$lister" --json --port /run

expect "done " hand_ctl --wait d
expect "scissors session side stop " hand_ctl -p /dev/ttyUSB0 s
expect "left right " hand_ctl side ""
expect "index " hand_ctl finger i
expect "--bend " hand_ctl finger index --b
expect "--dry-run " hand_ctl rock --d
expect "" hand_ctl rock ""
expect "rfc2217:// " hand_ctl bridge r

# The URL forms for -p too; readline inserts only what follows the last ':'
# of the word, and a URL's colons do not hide the command after it.
expect "socket:// " hand_ctl --port so
expect "// " hand_ctl -p rfc2217:
expect "scissors session side stop " hand_ctl -p rfc2217://robot:4001 s
expect "left right " hand_ctl -p 'socket://[::1]:4000' side ""
expect "--name " hand_ctl bridge rfc2217://host:4001 --n
expect "--once " hand_ctl --json bridge rfc2217://host:4001 --o
expect "--force " hand_ctl record taught.txt -p hand-sim-1 --f

# Every command offered that stands alone is one hand_ctl takes.
for word in $(offered hand_ctl ""); do
    case $word in
        list | run | session | bridge | record | side | angles | finger) continue ;;
    esac
    if ! "$hand_ctl" --dry-run -q "$word" >/dev/null 2>&1; then
        echo "FAIL: hand_ctl does not take '$word'"
        failures=$((failures + 1))
    fi
done

[[ $failures -eq 0 ]] && echo "all offered as expected"
exit $((failures > 0))
