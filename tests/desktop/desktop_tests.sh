#!/usr/bin/env bash
# Desktop tests: the real reader on a virtual X server (Xvfb, 1920 × 1080, no window manager),
# driven with xdotool, looked at through screenshots (ImageMagick), closed with WM_DELETE_WINDOW.
#   desktop_tests.sh READER BOOK.pdf SMALL.pdf [LINKS.pdf [ENCRYPT_TOOL]]
# BOOK is a real multi-page PDF; SMALL a one-page PDF that is opened through a path with a blank.
# Starts its own Xvfb on a free display and stops everything it started on exit. Screenshots and
# logs stay in $QM_DESKTOP_OUT when set (else in a temporary directory that is removed).
set -u
reader=$(realpath "$1")
book=$(realpath "$2")
small=$(realpath "$3")

work=$(mktemp -d)
out=${QM_DESKTOP_OUT:-$work/out}
mkdir -p "$out"
xvfb_pid=""
reader_pid=""
failures=0
checks=0

cleanup() {
    [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null && wait "$reader_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    [ -z "${QM_DESKTOP_OUT:-}" ] && rm -rf "$work"
}
trap cleanup EXIT

pass() { checks=$((checks + 1)); echo "ok   $1"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL $1"; }
expect() { # description, command...
    local what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# --- The X server ---------------------------------------------------------------------------
display=""
for n in $(seq 99 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display"; exit 1; }
# -noreset: by default the server resets when its last client leaves, and a reader started
# during that reset cannot connect (Qt then aborts before any window exists).
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb
# Notes that cannot be saved beside a PDF go to the data folder, settings to the config folder
# and reading positions to the state folder: scratch ones here, never the user's.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
for _ in $(seq 1 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "Xvfb did not start on $display"; exit 1; }
echo "Xvfb on $display"

# --- Helpers -----------------------------------------------------------------------------------
# logof DIR: the log of a reader started in DIR, whose state folder is DIR/state.
logof() { echo "$1/state/quillmere/quillmere.log"; }
# start_reader DIR ARGS...: runs the reader in DIR with its state folder (log, crash reports) in
# DIR/state, waits for its window.
window=""
start_reader() {
    local dir=$1; shift
    mkdir -p "$dir"
    (cd "$dir" && XDG_STATE_HOME="$dir/state" exec "$reader" "$@" >stdout.txt 2>stderr.txt) &
    reader_pid=$!
    window=""
    for _ in $(seq 1 200); do
        window=$(xdotool search --onlyvisible --name "Quillmere PDF Reader" 2>/dev/null | head -1)
        [ -n "$window" ] && return 0
        kill -0 "$reader_pid" 2>/dev/null || break
        sleep 0.1
    done
    # No window: say why, from what the reader left in its directory.
    if ! kill -0 "$reader_pid" 2>/dev/null; then
        wait "$reader_pid"
        echo "     the reader ended before showing a window (exit status $?)"
        reader_pid=""
    fi
    echo "     last lines of its standard error:"
    tail -n 15 "$dir/stderr.txt" 2>/dev/null | sed 's/^/       /'
    local report
    for report in "$dir"/state/quillmere/crash-*.txt; do
        [ -f "$report" ] && sed 's/^/       /' "$report"
    done
    return 1
}

# wait_log DIR TEXT SECONDS: true once the log of the reader started in DIR has a line
# containing TEXT.
wait_log() {
    local i
    for i in $(seq 1 $(($3 * 10))); do
        grep -qF -- "$2" "$(logof "$1")" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# wait_count DIR TEXT N SECONDS: true once the log of the reader started in DIR has N lines
# containing TEXT.
wait_count() {
    local i
    for i in $(seq 1 $(($4 * 10))); do
        [ "$(grep -cF -- "$2" "$(logof "$1")" 2>/dev/null)" -ge "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

# close_reader: WM_DELETE_WINDOW to the window, then the exit code (124 when it did not end).
close_reader() {
    python3 "$(dirname "$0")/close_window.py" "$window"
    local i
    for i in $(seq 1 100); do
        if ! kill -0 "$reader_pid" 2>/dev/null; then
            wait "$reader_pid"
            local rc=$?
            reader_pid=""
            return $rc
        fi
        sleep 0.1
    done
    return 124
}

shot() { import -window root "$out/$1.png"; }
# settle NAME: screenshots every half second until two in a row are identical (tiles rendered,
# animations over; at most 15 s), kept as NAME.
settle() {
    local i
    sleep 0.3
    shot "$1"
    for i in $(seq 1 30); do
        sleep 0.5
        shot "$1-next"
        if [ "$(differing "$1" "$1-next")" = 0 ]; then return 0; fi
        mv "$out/$1-next.png" "$out/$1.png"
    done
}
# pixel FILE X Y -> "r,g,b"
pixel() {
    convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
# near "r,g,b" "r,g,b" TOLERANCE
near() {
    local IFS=,
    read -r a1 a2 a3 <<<"$1"
    read -r b1 b2 b3 <<<"$2"
    local d
    for d in $((a1 - b1)) $((a2 - b2)) $((a3 - b3)); do
        [ ${d#-} -le "$3" ] || return 1
    done
}
# dominant FILE X Y W H -> "r,g,b" of the most frequent colour of the region
dominant() {
    convert "$out/$1.png" -crop "$4x$5+$2+$3" +repage -format %c histogram:info:- |
        sort -rn | head -1 | sed -E 's/.*\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}
# differing FILE_A FILE_B -> number of differing pixels
differing() {
    compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 | awk '{ printf "%d", $1 }'
}

# Window geometry on a 1920 × 1080 screen: 1536 × 885 at (192, 97). Page view inside it:
# (307.2, 92) to (1536, 855): sidebar 20 % of 1536, title bar 40, toolbar 52, status bar 30.
wx=192
wy=97

# --- 0. No display: one line on standard error, exit code 1, no crash report ------------------
echo "== no display"
mkdir -p "$work/nodisplay"
export XDG_STATE_HOME="$work/nodisplay/state"
(cd "$work/nodisplay" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$reader" \
    >stdout.txt 2>stderr.txt)
expect "without DISPLAY the reader ends with 1" test $? -eq 1
expect "and says why" grep -q "^quillmere: no display to show the window on" \
    "$work/nodisplay/stderr.txt"
(cd "$work/nodisplay" && DISPLAY=:1999 "$reader" >stdout2.txt 2>stderr2.txt)
expect "with an unreachable display the reader ends with 1" test $? -eq 1
expect "and names the display" grep -q "^quillmere: cannot connect to the display :1999" \
    "$work/nodisplay/stderr2.txt"
expect "no crash report is written" \
    bash -c "! ls '$work/nodisplay/state/quillmere' | grep -q '^crash' && ! ls '$work/nodisplay' | grep -q '^crash'"

# --- 0b. The command line's conventions, answered without a display ---------------------------
echo "== command line"
mkdir -p "$work/cli"
(cd "$work/cli" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$reader" --help \
    >help.txt 2>help-err.txt)
expect "--help without a display exits with 0" test $? -eq 0
expect "--help prints the usage" grep -q "^Usage: quillmere \[OPTION\]... \[FILE.pdf\]" "$work/cli/help.txt"
expect "--help names --page" grep -q -- "--page N" "$work/cli/help.txt"
expect "--help writes nothing on standard error" test ! -s "$work/cli/help-err.txt"
(cd "$work/cli" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$reader" --version \
    >version.txt 2>version-err.txt)
expect "--version without a display exits with 0" test $? -eq 0
expect "--version prints the program and its version" \
    grep -qE "^Quillmere PDF Reader [0-9]+\.[0-9]+\.[0-9]+$" "$work/cli/version.txt"
(cd "$work/cli" && "$reader" --bogus "$small" >bogus.txt 2>bogus-err.txt)
expect "an unknown option exits with 2" test $? -eq 2
expect "with one line on standard error" \
    test "$(cat "$work/cli/bogus-err.txt")" = "quillmere: unknown option --bogus (see --help)"
(cd "$work/cli" && "$reader" --page x "$small" >page.txt 2>page-err.txt)
expect "a bad --page value exits with 2" test $? -eq 2
unset XDG_STATE_HOME

# --- 1. No document: the start screen, and closing ------------------------------------------
echo "== start screen"
if start_reader "$work/welcome"; then
    pass "window appears"
    geometry=$(xdotool getwindowgeometry "$window")
    expect "window at 192,97" grep -q "Position: 192,97" <<<"$geometry"
    expect "window 1536x885" grep -q "Geometry: 1536x885" <<<"$geometry"
    wait_log "$work/welcome" "Window::OnPaint" 10
    sleep 0.5
    shot welcome
    # The icon is handed to the window system a second after the first frame.
    expect "the window has its icon (_NET_WM_ICON, 32 and 64 pixels among its sizes)" \
        bash -c "for i in \$(seq 1 50); do
                     icon=\$(xprop -id '$window' _NET_WM_ICON)
                     grep -q 'Icon (32 x 32)' <<<\"\$icon\" &&
                         grep -q 'Icon (64 x 64)' <<<\"\$icon\" && exit 0
                     sleep 0.1
                 done; exit 1"
    # Crescent: radius 0.08 × 763 = 61.04, centre (921.6, (92 + 855) / 2 - 1.5 × 61.04).
    cx=$((wx + 922))
    cy=$((wy + 382))
    expect "crescent in the accent colour (#4FC3F7 at 0.45 on black)" \
        near "$(pixel welcome $((cx - 49)) "$cy")" "36,88,111" 3
    expect "crescent's bite shows the canvas" near "$(pixel welcome $((cx + 24)) $((cy - 7)))" "0,0,0" 1
    # Title text below the crescent: white ink.
    expect "title drawn" grep -q "255,255,255" <<<"$(convert "$out/welcome.png" -crop 500x48+$((cx - 250))+$((cy + 61 + 18)) +repage -format %c histogram:info:-)"
    # The key chips (#1F1F1F) of the four shortcut rows, 48 pixels apart; the rows are
    # 0.34 × 1228.8 wide, the chip 12 pixels in.
    row0=$((cy + 61 + 18 + 48 + 2 + 30 + 24))
    for i in 0 1 2 3; do
        expect "shortcut row $i: key chip" \
            near "$(pixel welcome $((cx - 193)) $((row0 + 48 * i + 19)))" "31,31,31" 1
    done
    close_reader
    rc=$?
    expect "closing exits with 0 (got $rc)" test "$rc" -eq 0
    expect "exit line logged" grep -qF "Quillmere PDF Reader exiting (code 0)" "$(logof "$work/welcome")"
    expect "start-up lines logged" grep -qE "Startup time: [0-9.]+ ms" "$(logof "$work/welcome")"
    expect "window line logged" grep -qE "Window created: 0x[0-9a-f]+ \(1536x885\)" "$(logof "$work/welcome")"
    expect "no file opened" bash -c "! grep -q 'Opening file' '$(logof "$work/welcome")'"
else
    fail "window appears"
fi

# --- 2. A book on the command line: recoloured pages, wheel scrolling ------------------------
echo "== book"
if start_reader "$work/book" "$book"; then
    pass "window appears with a document"
    expect "every visible tile rendered" wait_log "$work/book" "PageView: first complete frame" 120
    # The document's own thread posts its outline to the window once the first screen is done.
    expect "the outline reaches the window" wait_log "$work/book" "Outline: " 10
    sleep 0.5
    shot book
    # The page spans the view's width less the 28-pixel margins: (335 .. 1508) in the window.
    paper=$(dominant book $((wx + 340)) $((wy + 160)) 1100 600)
    echo "     dominant colour of the page area: $paper"
    expect "page area is Smart Invert paper (about 13,13,15)" near "$paper" "13,13,15" 4
    expect "canvas beside the page is black" near "$(pixel book $((wx + 320)) $((wy + 500)))" "0,0,0" 1

    # Two notches down scroll 720 pixels: what was 720 pixels lower is now on the same rows.
    xdotool mousemove $((wx + 900)) $((wy + 500))
    xdotool click 5 click 5
    sleep 2
    shot book-scrolled
    changed=$(differing book book-scrolled)
    echo "     pixels changed by scrolling: $changed"
    expect "wheel scrolling moves the content" test "${changed:-0}" -gt 20000
    # 30 rows: the view's last 8 hold the horizontal scroll bar when a page is wider than the
    # view (the small fixture's last page is).
    convert "$out/book.png" -crop 1100x30+$((wx + 340))+$((wy + 92 + 722)) +repage "$out/strip-before.png"
    convert "$out/book-scrolled.png" -crop 1100x30+$((wx + 340))+$((wy + 92 + 2)) +repage "$out/strip-after.png"
    moved=$(differing strip-before strip-after)
    echo "     strip moved up by 720 pixels differs in $moved pixels"
    expect "two notches scroll exactly 720 pixels" test "${moved:-99999}" -lt 50

    # Ctrl+wheel zooms in by 1.15 about the pointer: the page, 1173 pixels wide, grows to 1349
    # and now covers the canvas on both sides of the view.
    expect "canvas right of the page before zooming" \
        near "$(pixel book-scrolled $((wx + 1515)) $((wy + 500)))" "0,0,0" 1
    xdotool keydown ctrl click 4 keyup ctrl
    sleep 1
    shot book-zoomed
    expect "Ctrl+wheel zoom: page covers the right canvas" \
        bash -c "! [ '$(pixel book-zoomed $((wx + 1515)) $((wy + 500)))' = 0,0,0 ]"
    expect "Ctrl+wheel zoom: page covers the left canvas" \
        bash -c "! [ '$(pixel book-zoomed $((wx + 320)) $((wy + 500)))' = 0,0,0 ]"
    close_reader
    rc=$?
    expect "closing with a document exits with 0 (got $rc)" test "$rc" -eq 0
    expect "exit line logged" grep -qF "Quillmere PDF Reader exiting (code 0)" "$(logof "$work/book")"
else
    fail "window appears with a document"
fi

# --- 3. Each argument one path: a blank inside a name, a second file named and not opened ------
echo "== path with a blank"
mkdir -p "$work/spaced/my docs"
cp "$small" "$work/spaced/my docs/small report.pdf"
if start_reader "$work/spaced" "$work/spaced/my docs/small report.pdf" "$book"; then
    expect "opened the first argument whole" wait_log "$work/spaced" "Document opened successfully: $work/spaced/my docs/small report.pdf" 20
    sleep 0.3
    title=$(xdotool getwindowname "$window")
    expect "title is the file name and the product name ($title)" \
        test "$title" = "small report.pdf — Quillmere PDF Reader"
    expect "the second file is named on standard error as not opened" \
        grep -qF "quillmere: not opened (one document at a time): $book" "$work/spaced/stderr.txt"
    expect "and is not opened" test "$(grep -c "Opening file" "$(logof "$work/spaced")")" -eq 1
    close_reader
    expect "exits with 0" test $? -eq 0
    expect "the log is in the state folder, not the working folder" test ! -e "$work/spaced/quillmere.log"
else
    fail "window appears for a path with a blank"
fi

# --- 3b. A file name that is not UTF-8, opened at a page given on the command line -------------
echo "== Latin-1 file name"
mkdir -p "$work/latin1"
latin1=$(printf '%s/latin1/caf\351.pdf' "$work") # "café.pdf" in Latin-1
cp "$book" "$latin1"
if start_reader "$work/latin1" --page 3 "$latin1"; then
    expect "the Latin-1 named file opens" \
        wait_log "$work/latin1" "Document opened successfully: $work/latin1/caf"$'\xEF\xBF\xBD'".pdf" 20
    expect "at page 3" wait_log "$work/latin1" "Command line: page 3 of " 5
    expect "and its pages are drawn" wait_log "$work/latin1" "PageView: first complete frame" 60
    sleep 0.3
    title=$(xdotool getwindowname "$window")
    expect "the title shows the name with U+FFFD ($title)" \
        test "$title" = "caf"$'\xEF\xBF\xBD'".pdf — Quillmere PDF Reader"
    expect "no failure told" bash -c "! grep -q 'could not be opened' '$(logof "$work/latin1")'"
    close_reader
    expect "exits with 0" test $? -eq 0
else
    fail "window appears for a Latin-1 file name"
fi

# --- 3c. A password-protected PDF: asked for in the window, a wrong one refused -----------------
echo "== password"
encrypt=${5:-}
if [ -n "$encrypt" ]; then
    mkdir -p "$work/locked"
    locked="$work/locked/locked.pdf"
    if "$encrypt" "$small" "$locked" "night owl" && start_reader "$work/locked" "$locked"; then
        expect "the reader asks for the password" \
            wait_log "$work/locked" "Document needs a password: $locked" 20
        xdotool windowfocus "$window" 2>/dev/null
        sleep 0.5
        settle password-prompt
        xdotool type --window "$window" --delay 20 "wrong"
        xdotool key --window "$window" Return
        expect "a wrong password is refused" wait_log "$work/locked" "Wrong password for $locked" 10
        expect "and nothing is opened yet" \
            bash -c "! grep -q 'Document opened successfully' '$(logof "$work/locked")'"
        xdotool type --window "$window" --delay 20 "night owl"
        xdotool key --window "$window" Return
        expect "the right password opens it" \
            wait_log "$work/locked" "Document opened successfully: $locked" 20
        expect "and its page is drawn" wait_log "$work/locked" "PageView: first complete frame" 60
        settle password-opened
        close_reader
        expect "exits with 0" test $? -eq 0
    else
        fail "window appears for a password-protected file"
    fi
fi

# --- 4. Links, keys, selection and copy, fullscreen -----------------------------------------------
# LINKS is the fixture with an internal link to page index 4 on page 0 (points 72,78 to
# 272,102) and the text "This is page 2" on page 1 ("page" spans x 110 to 136.7, y 79 to 95.6).
# At fit width the page view starts at x 307.2 + 28 and y 92 + 28 in the window, 1.91634
# pixels per point.
echo "== links, keys, selection"
links=${4:-}
if [ -n "$links" ] && start_reader "$work/links" "$(realpath "$links")"; then
    expect "links document rendered" wait_log "$work/links" "PageView: first complete frame" 60
    xdotool windowfocus "$window" 2>/dev/null
    sleep 0.5
    px() { awk -v p="$1" 'BEGIN { printf "%d", 192 + 307.2 + 28 + p * 1.91634 + 0.5 }'; }
    py() { awk -v p="$1" 'BEGIN { printf "%d", 97 + 92 + 28 + p * 1.91634 + 0.5 }'; }
    xdotool mousemove "$(px 300)" "$(py 300)"
    settle links-page0
    # An internal link: hover, then click in place.
    xdotool mousemove "$(px 172)" "$(py 90)"
    sleep 0.3
    xdotool click 1
    settle links-jumped
    expect "clicking the internal link moves the view" test "$(differing links-page0 links-jumped)" -gt 1000
    xdotool key Home
    settle links-home
    expect "Home returns to the first page" test "$(differing links-page0 links-home)" -lt 50
    xdotool key Next Next Next Next
    settle links-pgdn4
    expect "the link went to the fifth page, where four Page Downs lead" \
        test "$(differing links-jumped links-pgdn4)" -lt 50
    xdotool key End
    settle links-end
    expect "End moves the view to the last page" test "$(differing links-pgdn4 links-end)" -gt 100
    # Drag-select "page" on page 1 and copy it.
    xdotool key Home Next
    sleep 1.5
    xdotool mousemove "$(px 111)" "$(py 87)" mousedown 1
    sleep 0.2
    xdotool mousemove "$(px 124)" "$(py 87)"
    sleep 0.2
    xdotool mousemove "$(px 135)" "$(py 87)" mouseup 1
    sleep 0.3
    xdotool key ctrl+c
    sleep 0.5
    copied=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
    expect "dragged selection copied to the clipboard ('$copied')" test "$copied" = "page"
    # F11: fullscreen hides the title bar (without a window manager the X window keeps its
    # size, so the title bar's band is what shows it), and F11 again brings it back.
    shot links-windowed
    xdotool key F11
    settle links-fullscreen
    convert "$out/links-windowed.png" -crop 1536x40+192+97 +repage "$out/title-before.png"
    convert "$out/links-fullscreen.png" -crop 1536x40+192+97 +repage "$out/title-fullscreen.png"
    expect "F11 hides the title bar" test "$(differing title-before title-fullscreen)" -gt 1000
    xdotool key F11
    settle links-restored
    convert "$out/links-restored.png" -crop 1536x40+192+97 +repage "$out/title-after.png"
    expect "F11 again shows the title bar" test "$(differing title-before title-after)" -lt 50
    # F1: the key help covers the window's middle; Escape takes it away again.
    xdotool key F1
    settle links-help
    convert "$out/links-restored.png" -crop 800x500+560+300 +repage "$out/middle-before.png"
    convert "$out/links-help.png" -crop 800x500+560+300 +repage "$out/middle-help.png"
    expect "F1 shows the key help" test "$(differing middle-before middle-help)" -gt 20000
    expect "the key help is logged" wait_log "$work/links" "Key help shown" 5
    xdotool key Escape
    settle links-help-closed
    convert "$out/links-help-closed.png" -crop 800x500+560+300 +repage "$out/middle-after.png"
    expect "Escape closes the key help" test "$(differing middle-before middle-after)" -lt 50
    geometry=$(xdotool getwindowgeometry "$window")
    expect "the window keeps 1536x885 at 192,97" grep -q "Geometry: 1536x885" <<<"$geometry"
    close_reader
    expect "exits with 0" test $? -eq 0
else
    fail "window appears for the links document"
fi

# --- 5. Search, the reading-mode picker, the command palette --------------------------------------
echo "== search, picker, palette"
# count_near FILE X Y W H "r,g,b" FUZZ% -> pixels of the region within FUZZ of the colour
count_near() {
    convert "$out/$1.png" -crop "$4x$5+$2+$3" +repage -fuzz "$7" -fill white -opaque "rgb($6)" \
        -fill black +opaque white -format "%[fx:int(mean*w*h+0.5)]" info:
}
if [ "$(basename "$book")" != "reportlab-userguide.pdf" ]; then
    echo "skip: the search, picker and palette checks need reportlab-userguide.pdf"
elif start_reader "$work/search" "$book"; then
    expect "book rendered" wait_log "$work/search" "PageView: first complete frame" 60
    xdotool windowfocus "$window" 2>/dev/null
    xdotool mousemove $((wx + 900)) $((wy + 500))
    xdotool key ctrl+f
    sleep 0.3
    xdotool type --delay 120 canvas
    expect "search finished in the background" wait_log "$work/search" 'results for "canvas" in 134 pages' 60
    settle search-typed
    # The current hit is filled orange (1.0, 0.48, 0.12 at 0.65 over the dark paper).
    before=$(count_near search-typed $((wx + 308)) $((wy + 92)) 1228 763 "170,84,25" 8%)
    # The first result card: below the tab bar (44) and the search box (44), 8 pixels in.
    xdotool mousemove $((wx + 150)) $((wy + 92 + 44 + 44 + 8 + 20))
    sleep 0.2
    xdotool click 1
    settle search-clicked
    after=$(count_near search-clicked $((wx + 308)) $((wy + 92)) 1228 763 "170,84,25" 8%)
    echo "     current-hit pixels before / after the click: $before / $after"
    expect "clicking a result card highlights its hit on the page" test "$after" -gt $((before + 50))

    # The reading-mode picker under the toolbar's moon button (the eighth, at 365 DIPs);
    # its first row is Forest.
    xdotool mousemove $((wx + 385)) $((wy + 40 + 26))
    sleep 0.2
    xdotool click 1
    sleep 0.5
    xdotool mousemove $((wx + 365 + 170)) $((wy + 40 + 52 + 30))
    sleep 0.2
    xdotool click 1
    settle forest
    paper=$(dominant forest $((wx + 340)) $((wy + 160)) 1100 600)
    echo "     page area after choosing Forest: $paper"
    expect "Forest chosen in the picker recolours the page (#E8F0E4)" near "$paper" "232,240,228" 6

    # Zoomed in, the page covers the canvas; "Fit to Width" from the palette brings it back.
    xdotool mousemove $((wx + 900)) $((wy + 500))
    xdotool key ctrl+plus ctrl+plus
    settle zoomed-in
    expect "zoomed in: no canvas at the right edge" \
        bash -c "! near '$(pixel zoomed-in $((wx + 1515)) $((wy + 500)))' 42,62,42 2 2>/dev/null"
    xdotool key ctrl+k
    sleep 0.3
    xdotool type --delay 80 fit
    xdotool key Return
    settle fitted
    expect "Ctrl+K, fit, Enter fits the width again (Forest canvas at the right edge)" \
        near "$(pixel fitted $((wx + 1515)) $((wy + 500)))" "42,62,42" 2
    close_reader
    expect "exits with 0" test $? -eq 0
else
    fail "window appears for search"
fi

# --- 6. A note from a selection, typed into, survives closing and reopening ------------------
echo "== notes"
if [ -n "$links" ]; then
    mkdir -p "$work/notes"
    cp "$(realpath "$links")" "$work/notes/annotated.pdf"
    sidecar="$work/notes/annotated.pdf.quillmere_notes.json"
    if start_reader "$work/notes" "$work/notes/annotated.pdf"; then
        wait_log "$work/notes" "PageView: first complete frame" 60
        xdotool windowfocus "$window" 2>/dev/null
        xdotool key Next
        settle notes-before
        xdotool mousemove "$(px 111)" "$(py 87)" mousedown 1
        sleep 0.2
        xdotool mousemove "$(px 135)" "$(py 87)" mouseup 1
        sleep 0.3
        xdotool key ctrl+shift+n
        settle notes-after
        expect "the notes panel slid in with the card" \
            test "$(differing notes-before notes-after)" -gt 5000
        expect "the note is saved beside the PDF with the selected text" \
            grep -q '"text": "page"' "$sidecar"
        # Click into the card's text (window at 192,97; the panel's 340 px at its right edge,
        # below the 92 px of title bar and toolbar; the first card 56 px down the panel), type,
        # and close the window without Tab: the words typed must be kept.
        xdotool mousemove 1416 295 click 1
        sleep 0.3
        xdotool type --delay 40 " kept"
        sleep 0.3
        close_reader
        expect "exits with 0" test $? -eq 0
        expect "text typed into the note and not committed is saved at close" \
            grep -q '"text": "page kept"' "$sidecar"
        if start_reader "$work/notes2" "$work/notes/annotated.pdf"; then
            expect "reopening finds the note" wait_log "$work/notes2" "Loaded 1 notes and 0 bookmarks" 20
            close_reader
            expect "note still there after the second close" grep -q '"text": "page kept"' "$sidecar"
        else
            fail "window appears again for the annotated PDF"
        fi
        # A new note opens in its editor, so typing goes straight into it; SIGTERM (logout,
        # kill) while it is being typed ends the reader as the close button does.
        if start_reader "$work/notes3" "$work/notes/annotated.pdf"; then
            wait_log "$work/notes3" "PageView: first complete frame" 60
            xdotool windowfocus "$window" 2>/dev/null
            # The reader comes back on the page the last run left (the second): Home first.
            xdotool key Home
            sleep 0.3
            xdotool key ctrl+shift+n
            sleep 0.5
            xdotool type --delay 40 " by signal"
            sleep 0.3
            kill -TERM "$reader_pid"
            rc=124
            for _ in $(seq 1 100); do
                if ! kill -0 "$reader_pid" 2>/dev/null; then
                    wait "$reader_pid"; rc=$?; reader_pid=""; break
                fi
                sleep 0.1
            done
            expect "SIGTERM ends the reader with exit code 0 (got $rc)" test "$rc" -eq 0
            expect "the note typed when SIGTERM came is in the sidecar" \
                grep -q '"text": "Note on page 1 by signal"' "$sidecar"
            expect "the earlier note is kept beside it" grep -q '"text": "page kept"' "$sidecar"
        else
            fail "window appears a third time for the annotated PDF"
        fi
    else
        fail "window appears for the annotated PDF"
    fi
fi

# --- 7. Back where it was left: a book closed on a later page reopens there ------------------
echo "== reopening"
if start_reader "$work/reopen" "$book"; then
    expect "book rendered" wait_log "$work/reopen" "PageView: first complete frame" 60
    xdotool windowfocus "$window" 2>/dev/null
    xdotool mousemove $((wx + 900)) $((wy + 500))
    # The earlier runs left the book somewhere: from its start, three pages on and a notch
    # further down (a place inside the page, not its top).
    xdotool key Home Next Next Next
    sleep 0.3
    xdotool click 5
    settle reopen-left
    close_reader
    expect "closing exits with 0" test $? -eq 0
    # The same folder again: the same XDG_STATE_HOME ($work/reopen/state), one log for both runs.
    expect "the state file is written under XDG_STATE_HOME" \
        grep -q '"page": 3' "$work/reopen/state/quillmere/reading_state.json"
    if start_reader "$work/reopen" "$book"; then
        expect "the place is restored" wait_log "$work/reopen" "Reading position restored: page 4" 30
        wait_count "$work/reopen" "PageView: first complete frame" 2 60
        xdotool mousemove $((wx + 900)) $((wy + 500))
        settle reopen-back
        convert "$out/reopen-left.png" -crop 1228x763+$((wx + 308))+$((wy + 92)) +repage "$out/view-left.png"
        convert "$out/reopen-back.png" -crop 1228x763+$((wx + 308))+$((wy + 92)) +repage "$out/view-back.png"
        moved=$(differing view-left view-back)
        echo "     page view pixels differing from where it was left: $moved"
        expect "the reopened book shows the same place" test "${moved:-99999}" -lt 200
        # Ctrl+W: the start screen lists the book. Its one row is centred in the page view's
        # 763 pixels from y = 92 (with or without the sidebar), so the line 510 pixels down
        # crosses the row (its fill, digit chip, digit and name: many colours in any reading
        # mode), where a start screen without the list has the plain gap between its title and
        # subtitle. Its digit opens it at the same place again.
        xdotool key ctrl+w
        expect "Ctrl+W closes the document" wait_log "$work/reopen" "Closing $book" 10
        expect "the start screen lists it" wait_log "$work/reopen" "Recent documents: 1" 10
        settle reopen-start
        colours=$(convert "$out/reopen-start.png" -crop 1228x1+$((wx + 308))+$((wy + 510)) \
            +repage -format %c histogram:info:- | wc -l)
        echo "     colours on the line across the row: $colours"
        expect "its row is drawn" test "$colours" -ge 4
        xdotool key 1
        expect "its digit opens it where it was left" \
            wait_count "$work/reopen" "Reading position restored: page 4" 2 30
        close_reader
        expect "exits with 0" test $? -eq 0
    else
        fail "window appears again for the book"
    fi
else
    fail "window appears for the book to leave"
fi

# --- 8. Reload on change: replaced, deleted and written again, caught half-written ------------
echo "== reload on change"
mkdir -p "$work/reload"
live="$work/reload/live.pdf"
cp "$small" "$live"
if start_reader "$work/reload" "$live"; then
    wait_log "$work/reload" "PageView: first complete frame" 60
    # Written beside it and renamed over it, as many tools do.
    cp "$book" "$live.part" && mv "$live.part" "$live"
    expect "a replaced file is reloaded" wait_count "$work/reload" "Notice: Reloaded" 1 20
    expect "with the new file's pages" grep -q "Document opened successfully: $live ([0-9]* pages)" \
        "$(logof "$work/reload")"
    # Deleted, then written again.
    rm "$live"
    sleep 1
    cp "$small" "$live"
    expect "a file deleted and written again is followed" wait_count "$work/reload" "Notice: Reloaded" 2 20
    # Caught half-written: not reloaded, and the next change tries again.
    head -c 400 "$book" >"$live"
    expect "a half-written file is not reloaded and the status bar says so" \
        wait_count "$work/reload" "Notice: Not reloaded" 1 20
    cp "$book" "$live"
    expect "the next change reloads it" wait_count "$work/reload" "Notice: Reloaded" 3 20
    close_reader
    expect "exits with 0" test $? -eq 0
else
    fail "window appears for the file to reload"
fi

# --- 9. Printing: Ctrl+P opens the desktop's print dialog over the window; Escape closes it ----
# The dialog is only opened and cancelled here: printing on would reach whatever printer the
# machine has. What lies behind the dialog is covered by the unit tests, down to the printed PDF.
echo "== print dialog"
if start_reader "$work/print" "$small"; then
    wait_log "$work/print" "PageView: first complete frame" 60
    xdotool key --window "$window" ctrl+p
    dialog=""
    for _ in $(seq 1 100); do
        dialog=$(xdotool search --onlyvisible --name "^Print$" 2>/dev/null | head -1)
        [ -n "$dialog" ] && break
        sleep 0.1
    done
    expect "Ctrl+P opens the print dialog" test -n "$dialog"
    sleep 0.5
    shot print-dialog
    [ -n "$dialog" ] && xdotool key --window "$dialog" Escape
    expect "Escape cancels it" wait_log "$work/print" "Print dialog cancelled" 20
    close_reader
    expect "exits with 0" test $? -eq 0
else
    fail "window appears for the print dialog"
fi

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
