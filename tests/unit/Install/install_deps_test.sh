#!/usr/bin/env bash
# scripts/install-deps.sh against a package manager played by stand-ins on the PATH: dpkg-query
# answers from a table of package states, apt-get and sudo only write down how they were called.
# Usage: install_deps_test.sh <source folder>
set -uo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quillbank-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/bin"
# dpkg-query -W -f=FORMAT PACKAGE...: one line per package and architecture the table lists, in
# the form asked for; a package the table does not name is fully installed, one it calls unknown
# gives no line.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
format=$2
shift 2
declare -A table=()
while read -r name states; do table[$name]=$states; done <"$STATES"
status=0
for package in "$@"; do
  states=${table[$package]:-installed}
  if [ "$states" = unknown ]; then
    echo "dpkg-query: no packages found matching $package" >&2
    status=1
    continue
  fi
  for state in $states; do
    case "$format" in
      *'${Package} ${db:Status-Status}'*) echo "$package $state" ;;
      *'${db:Status-Status}'*) echo "$state" ;;
      *'${Status}'*) printf 'install ok %s' "$state" ;;
      *) echo "unexpected format $format" >&2; exit 2 ;;
    esac
  done
done
exit $status
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >>"$CALLS"
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
chmod +x "$work/bin/"*

# name | package states (several for several architectures) | packages apt-get must install
cases=(
  "all configured|cmake installed;xvfb triggers-pending;openbox triggers-awaited|"
  "one architecture of two|libssl-dev not-installed installed|"
  "removed, unknown, half done|xclip config-files;trayer unknown;sqlite3 half-configured;gdb unpacked|xclip trayer sqlite3 gdb"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name table expected <<<"$entry"
  export STATES="$work/states" CALLS="$work/calls"
  tr ';' '\n' <<<"$table" >"$STATES"
  : >"$CALLS"
  if ! PATH="$work/bin:$PATH" bash "$source_dir/scripts/install-deps.sh" >"$work/out" 2>&1; then
    fail "$name: install-deps.sh failed: $(cat "$work/out")"
    continue
  fi
  if [ -z "$expected" ]; then
    [ ! -s "$CALLS" ] || fail "$name: apt-get ran although nothing is missing: $(cat "$CALLS")"
    continue
  fi
  install=$(grep ' install ' "$CALLS")
  installed=$(sed 's/.*--no-install-recommends //' <<<"$install")
  [ "$installed" = "$expected" ] || fail "$name: installed '$installed', expected '$expected'"
  # Both calls wait for a package manager that holds the lock instead of failing at once.
  for command in update install; do
    grep -q "^apt-get -o DPkg::Lock::Timeout=600 .*$command" "$CALLS" ||
      fail "$name: apt-get $command does not wait for the lock: $(cat "$CALLS")"
  done
done

[ "$failures" -eq 0 ] && echo PASS
exit $((failures > 0))
