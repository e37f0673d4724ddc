#!/usr/bin/env bash
# The bash completion of zozava-batch offers exactly the options each command's help names,
# the commands, the solvers after --solver, the mass's meanings after --moving-mass, files
# after a path option and the fields after --set. bash-completion's own helpers are stood in
# for, so that no package is needed.
# Usage: bash_completion_test.sh ZOZAVA_BATCH COMPLETION_SCRIPT
set -u
batch=$1
_init_completion() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY=("<files${1:+ $1}>"); }
compopt() { :; }
# shellcheck source=/dev/null
source "$2"

failures=0
# The words offered for the command line $1 (its last word is completed), sorted, one a line.
offered() {
  read -r -a COMP_WORDS <<<"$1"
  COMP_WORDS[0]=$batch
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _zozava_batch
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {
  local got
  got=$(offered "$1")
  if [[ $got != "$2" ]]; then
    echo "FAIL: '$1' offers:"
    echo "$got"
    echo "expected:"
    echo "$2"
    failures=$((failures + 1))
  fi
}
options_of() {
  "$batch" "$1" --help | sed -n 's/^  \(-[a-z],\)\{0,1\}\(--[a-z0-9-]*\).*/\2/p' | sort
}

expect "zozava-batch " "$(printf '%s\n' --help --version fields sweep validate | sort)"
expect "zozava-batch va" "validate"
expect "zozava-batch sweep --" "$(options_of sweep)"
expect "zozava-batch validate --" "$(options_of validate)"
expect "zozava-batch fields --" "--help"
expect "zozava-batch sweep --sol" "--solver"
expect "zozava-batch sweep --accurate --solver " "$(printf '%s\n' frequency time)"
expect "zozava-batch sweep --solver t" "time"
expect "zozava-batch sweep --accurate --moving-mass " "$(printf '%s\n' baffled bare datasheet)"
expect "zozava-batch validate --moving-mass ba" "$(printf '%s\n' baffled bare)"
expect "zozava-batch sweep --enclosure " "<files bmp>"
expect "zozava-batch validate --plot " "<files>"
expect "zozava-batch sweep --frd " "<files -d>"
expect "zozava-batch sweep --threads " ""
expect "zozava-batch sweep --set cellS" "cellSize="
expect "zozava-batch sweep --set " "$("$batch" fields | awk 'NR > 1 && $1 !~ /^ / { print $1 "=" }' | sort)"

if ((failures > 0)); then
  echo "$failures failed"
  exit 1
fi
echo "bash completion: all cases passed"
