#!/bin/bash
# Makes the README's pictures of the room display in a browser, docs/web-display-en.png
# and docs/web-display-ja.png: the page at 1280 x 720 in a headless Chromium, 20 minutes
# into a 50-minute exam. The built program runs on a private Xvfb desktop of its own, with
# settings that leave the display served, and is taken to 20:00 with Playback → Start from
# (Ctrl+F5). No sound server is reached, so the program runs silent. Everything lives in a
# temporary folder, and the display, the program and the browser are ended on exit.
#
#   tools/web_display_screenshots.sh <built voxtide> [<output folder, docs/ by default>]
#
# Needs Xvfb, openbox, xdotool, chromium, chromium-driver and python3-selenium.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:?usage: $0 <built voxtide> [<output folder>]}")
out=$(realpath "${2:-$here/../docs}")
reader=$here/../tests/ui/read_web_page.py
work=$(mktemp -d)
pids=()

finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# A display of its own: Xvfb picks a free number and says which.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=("$!")
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=("$!")
sleep 1

mkdir -p "$work/config/Voxtide" "$work/runtime" "$work/home"
chmod 700 "$work/runtime"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')
token=ReadmeScreenshotsOfTheRoomDisplay

shoot() {  # <language> <start-from dialog title> <four texts...>
    local lang=$1 title=$2
    # A copy of the program of its own, as installed: the run left by the other language
    # is not offered to be continued.
    local copy=$work/copy-$lang
    mkdir -p "$copy/lang"
    cp "$program" "$copy/voxtide"
    cp "$(dirname "$program")/voxtide-flite.so" "$copy/" 2>/dev/null || true
    cp "$here"/../lang/lang_*.lng "$copy/lang/"
    printf '\xEF\xBB\xBFEnabled,TimeSec,Text,Volume,Rate\r\n1,5,"%s",100,0\r\n1,1500,"%s",100,0\r\n1,2700,"%s",100,0\r\n1,3000,"%s",100,0\r\n' \
        "$3" "$4" "$5" "$6" >"$copy/Voxtide_default.csv"
    printf '[WebDisplay]\nServing=true\nPort=%s\nToken=%s\nRoom=Hall A\n' "$port" "$token" \
        >"$work/config/Voxtide/Voxtide.conf"
    local locale=(LANGUAGE=en LC_ALL=en_US.UTF-8)
    [ "$lang" = ja ] && locale=(LANGUAGE=ja LANG=ja_JP.UTF-8)
    env -u LC_ALL HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: PULSE_SERVER="unix:$work/runtime/none" \
        "${locale[@]}" "$copy/voxtide" >"$work/voxtide-$lang.log" 2>&1 &
    local voxtide=$!
    pids+=("$voxtide")
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Voxtide ver')
    sleep 2
    xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+F5
    local dialog
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$")
    xdotool windowactivate --sync "$dialog" key --clearmodifiers --delay 100 ctrl+a 2 0 colon 0 0 Return

    # The page read until it shows 20:00 into the run, shot, and read again: the shot is
    # kept only if the second did not move on meanwhile.
    coproc page { /usr/bin/python3 "$reader" "http://127.0.0.1:$port/d/$token/" 1280x720; }
    local line shown=
    read -r line <&"${page[0]}"
    [ "$line" = ready ] || { echo "the browser did not open the page: $line" >&2; return 1; }
    for _ in $(seq 100); do
        echo read >&"${page[1]}"
        read -r line <&"${page[0]}"
        if [[ $line == *'"remain": "30:00"'* && $line == *'"nextIn": "5:00"'* && $line == *'"lost": false'* ]]; then
            echo "shot $work/web-display-$lang.png" >&"${page[1]}"
            read -r line <&"${page[0]}"
            echo read >&"${page[1]}"
            read -r line <&"${page[0]}"
            [[ $line == *'"remain": "30:00"'* ]] && shown=yes
            break
        fi
        sleep 0.05
    done
    echo quit >&"${page[1]}"
    wait "${page_PID:-}" || true
    kill "$voxtide"
    wait "$voxtide" || true
    [ -n "$shown" ] || { echo "the page did not hold 20:00 for its picture ($lang): $line" >&2; return 1; }
    mv "$work/web-display-$lang.png" "$out/"
    echo "$out/web-display-$lang.png"
}

shoot en 'Start from a time' 'The exam has begun.' '25 minutes left.' 'Five minutes left.' 'Pens down, please.'
shoot ja '時間を指定して再生' '試験を始めます。' '残り25分です。' '残り5分です。' '筆記用具を置いてください。'
