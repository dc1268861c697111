#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks it as the desktop will see it: the entry and
# the AppStream file pass their validators, the icons are there, and the entry's own command
# line opens the window on a private X server, with the window class the entry names.
# check-install.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: check-install.sh BUILD_DIR}"
id=app.orvane.Orvane
work="$(mktemp -d)"
app=""
xvfb=""
cleanup() {
  if [[ -n "$app" ]]; then kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; fi
  if [[ -n "$xvfb" ]]; then kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; [[ -f "$work/app.log" ]] && sed 's/^/  app: /' "$work/app.log" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }

entry="$prefix/share/applications/$id.desktop"
[[ -f "$entry" ]] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "the AppStream file does not validate"
for size in 16 24 32 48 64 128 256 512; do
  [[ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ]] || fail "no ${size}x${size} icon"
done
[[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ]] || fail "no scalable icon"
[[ -x "$prefix/share/orvane/node" && -f "$prefix/share/orvane/engine/server.mjs" ]] || fail "the engine is not installed"
[[ -f "$prefix/lib/orvane/liborvane-rank-chart.so" ]] || fail "the rank chart's module is not installed"
[[ -f "$prefix/lib/orvane/liborvane-network.so" ]] || fail "the network module is not installed"

# The command line exactly as the entry gives it (one quoted program, no field codes).
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
program="$(eval "printf '%s' $exec_line")"
[[ "$program" == "$prefix/bin/Orvane" ]] || fail "the entry starts $program, not the installed app"
class="$(sed -n 's/^StartupWMClass=//p' "$entry")"

display=""
for _ in $(seq 20); do
  candidate=":$(( 100 + RANDOM % 800 ))"
  Xvfb "$candidate" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    if DISPLAY="$candidate" xwininfo -root >/dev/null 2>&1; then display="$candidate"; break; fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n "$display" ]] && break
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; xvfb=""
done
[[ -n "$display" ]] || fail "no X server could be started"

home="$work/home"
mkdir -p "$home"
env -i PATH="/usr/bin:/bin" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" DISPLAY="$display" "$program" >"$work/app.log" 2>&1 &
app=$!
# The window is up once the X server lists a top-level window of that class.
for _ in $(seq 600); do
  if DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -q "(\"[^\"]*\" \"$class\")"; then
    echo "check-install: $program opened its window (class $class) from $prefix"
    exit 0
  fi
  kill -0 "$app" 2>/dev/null || fail "the app ended before its window opened"
  sleep 0.1
done
fail "no window of class $class within 60 s"
