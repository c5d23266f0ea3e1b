# Sourced by scripts/demo and scripts/test: runs their long steps with the
# full output in one log file. For a person at a terminal each step is one
# line that says where it is ("Building: 212 of 1249", "Running tests: 40
# of 2600") in place of the compiler's and ctest's lines; elsewhere (CI)
# the output also goes through as it comes.
#
#   steps_begin <log file>
#   step "<what>" <command...>    fails with the log's last lines on failure
#   steps_end                     names the log

steps_begin() {
  steps_log=$1
  mkdir -p "$(dirname "$steps_log")"
  steps_log="$(cd "$(dirname "$steps_log")" && pwd)/$(basename "$steps_log")"
  : >"$steps_log"
  steps_tty=0
  if [ -t 1 ] && [ "${TERM:-dumb}" != dumb ]; then steps_tty=1; fi
}

# The progress line: ninja's "[N/M] ..." lines and ctest's "N/M Test #..."
# lines become a count; anything else keeps the step's name.
_steps_show() {
  awk -v what="$1" '
    function show(text) { printf "\r\033[K%s", text > "/dev/stderr"; fflush("/dev/stderr") }
    BEGIN { show(what "...") }
    /^\[[0-9]+\/[0-9]+\] / { s = substr($1, 2); sub(/\].*/, "", s); split(s, n, "/"); show(what ": " n[1] " of " n[2] " steps"); next }
    /^ *[0-9]+\/[0-9]+ Test +#/ { split($1, n, "/"); show(what ": " n[1] " of " n[2] " tests run"); next }
    /^Installing: / { show(what ": " NF - 1 " packages") }
  '
}

step() {
  local what=$1
  shift
  local status=0
  echo "== $what: $*" >>"$steps_log"
  if [ "$steps_tty" = 1 ]; then
    "$@" 2>&1 | tee -a "$steps_log" | _steps_show "$what" && status=0 || status=${PIPESTATUS[0]}
    printf '\r\033[K' >&2
  else
    echo "== $what"
    "$@" 2>&1 | tee -a "$steps_log" && status=0 || status=${PIPESTATUS[0]}
  fi
  if [ "$status" -ne 0 ]; then
    if [ "$steps_tty" = 1 ]; then
      echo "$what failed; the last lines of its output:" >&2
      tail -n 40 "$steps_log" >&2
    fi
    echo "$what failed (exit status $status); the full output is in $steps_log" >&2
    return "$status"
  fi
  if [ "$steps_tty" = 1 ]; then echo "$what: done"; fi
}

steps_end() {
  echo "The full output is in $steps_log"
}
