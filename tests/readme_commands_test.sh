#!/usr/bin/env bash
# Runs every fenced command block of README.md (```sh, ```bash or ```console) verbatim, each
# in a scratch folder of its own that holds a copy of examples/ and a link to the build tree,
# with build/cli and build/app on PATH and Qt on its offscreen platform. A block fails the test
# when it exits non-zero or prints "command not found".
#
#   readme_commands_test.sh SOURCE_DIR BUILD_DIR [quick|long]
#
# quick (the default) runs every block except those after a `<!-- long -->` line; long runs
# only those. A block after a `<!-- not run ... -->` line, or one that installs packages or
# builds (apt-get, sudo, scripts/install-deps.sh, scripts/test.sh, scripts/run-example.sh),
# is never run; it is listed as skipped.
set -uo pipefail

source_dir=${1:?usage: readme_commands_test.sh SOURCE_DIR BUILD_DIR [quick|long]}
build_dir=${2:?usage: readme_commands_test.sh SOURCE_DIR BUILD_DIR [quick|long]}
which=${3:-quick}
readme=$source_dir/README.md
source_dir=$(cd "$source_dir" && pwd)
build_dir=$(cd "$build_dir" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zozava-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Cut the README into blocks: blocks/N.sh holds the block's lines, blocks/N.kind its mark
# (run, long or skip) and blocks/N.line the line of its opening fence.
mkdir -p "$scratch/blocks"
awk -v dir="$scratch/blocks" '
  function flush() { close(file) }
  /^<!-- *long *-->/ { mark = "long"; next }
  /^<!-- *not run/ { mark = "skip"; next }
  !inside && /^```(sh|bash|console)[[:space:]]*$/ {
    inside = 1; n++; file = dir "/" n ".sh"
    lang = $0; sub(/^```/, "", lang); sub(/[[:space:]]*$/, "", lang)
    printf "" > file
    kind = mark == "" ? "run" : mark
    print kind > (dir "/" n ".kind"); close(dir "/" n ".kind")
    print NR > (dir "/" n ".line"); close(dir "/" n ".line")
    mark = ""; next
  }
  inside && /^```[[:space:]]*$/ { inside = 0; flush(); next }
  inside { line = $0; if (lang == "console") sub(/^\$ /, "", line); print line > file; next }
  /^[^[:space:]]/ && !/^<!--/ { mark = "" }
' "$readme"

count=$(find "$scratch/blocks" -name '*.sh' | wc -l)
if ((count == 0)); then
  echo "readme_commands_test: no command blocks found in $readme" >&2
  exit 1
fi

installs='(^|[[:space:];&|(])(apt-get|sudo)([[:space:]]|$)|scripts/(install-deps|test|run-example)\.sh'
failed=0
ran=0
for ((n = 1; n <= count; ++n)); do
  block=$scratch/blocks/$n.sh
  kind=$(cat "$scratch/blocks/$n.kind")
  line=$(cat "$scratch/blocks/$n.line")
  if grep -Eq "$installs" "$block"; then kind=skip; fi
  case "$which:$kind" in
    quick:run | long:long) ;;
    *:skip)
      echo "skipped (not run by this test): README.md:$line"
      continue
      ;;
    *) continue ;;
  esac
  work=$scratch/run-$n
  mkdir -p "$work"
  cp -R "$source_dir/examples" "$work/examples"
  ln -s "$build_dir" "$work/build"
  echo "=== README.md:$line"
  sed 's/^/    /' "$block"
  started=$(date +%s)
  (
    cd "$work" &&
      PATH="$build_dir/cli:$build_dir/app:$PATH" QT_QPA_PLATFORM=offscreen \
        bash -e -o pipefail "$block"
  ) >"$work.out" 2>&1
  status=$?
  ran=$((ran + 1))
  if ((status != 0)) || grep -q 'command not found' "$work.out"; then
    failed=1
    echo "FAILED (exit $status) after $(($(date +%s) - started)) s: README.md:$line"
    tail -n 20 "$work.out" | sed 's/^/    | /'
  else
    echo "ok in $(($(date +%s) - started)) s"
  fi
done
if ((ran == 0)); then
  echo "readme_commands_test: no $which block to run in $readme" >&2
  exit 1
fi
exit "$failed"
