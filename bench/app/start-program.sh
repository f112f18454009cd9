# Sourced by the measuring scripts inside their private X server: starts the program as an
# ordinary start (the very first one shows a message balloon in the tray for a few seconds, which
# would be measured too), with the preferences given, and waits until its tray icon is mapped and
# it has settled. Sets `pid`; the program is ended when the script exits.
# Usage: start_program PROGRAM [PREFERENCES-JSON]
start_program() {
  local program=$1
  local preferences=${2:-'{"firstStartMessageShown": true}'}
  mkdir -p "$XDG_CONFIG_HOME/Quillbank"
  echo "$preferences" >"$XDG_CONFIG_HOME/Quillbank/preferences.json"
  "$program" 2>"$XDG_RUNTIME_DIR/quillbank.err" &
  pid=$!
  trap 'kill $pid 2>/dev/null || true' EXIT
  for _ in $(seq 1 200); do
    xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
    sleep 0.05
  done
  sleep 3
}
