# Shell helper of the test scripts (sourced, bash).
#
# read_until_line <descriptor> <line> <seconds>: reads lines from the
# descriptor as they come until one is the given line, for at most the given
# seconds.  A carriage return at a line's end (Windows programs end their
# lines so) is dropped.  Sets lines_read to the lines read; succeeds when the
# line came, fails at the end of the input or of the time.
read_until_line() {
  local fd=$1 want=$2 until=$((SECONDS + $3)) text
  lines_read=
  while [ "$SECONDS" -lt "$until" ] && IFS= read -r -t $((until - SECONDS)) text <&"$fd"; do
    text=${text%$'\r'}
    lines_read+=$text$'\n'
    [ "$text" = "$want" ] && return 0
  done
  return 1
}
