#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, or of
# a sibling it must not know. The table is the architecture: a layer may
# include itself and the layers named beside it, nothing else.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"

declare -A may=(
  [platform]=""
  [settings]="platform"
  [net]="platform"
  [sound]="settings platform"
  [comm/peers]="net settings platform"
  [comm/present]="comm/peers sound net settings platform"
  [comm/manager]="comm/present comm/peers sound net settings platform"
  [comm/voice]="comm/manager comm/present comm/peers sound net settings platform"
  [comm/messages]="comm/peers net settings platform"
  [comm/files]="comm/present comm/peers net settings platform"
  [comm/core]="comm/manager comm/voice comm/messages comm/files comm/present comm/peers sound net settings platform"
  [term]="comm/core comm/manager comm/voice comm/messages comm/present comm/files comm/peers sound net settings platform"
  [ui]="comm/core comm/manager comm/voice comm/messages comm/present comm/files comm/peers sound net settings platform"
  [app]="ui term comm/core comm/manager comm/voice comm/messages comm/present comm/files comm/peers sound net settings platform"
  [hook]="platform"
)

layer_of() {
  case "$1" in
    comm/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "$1" | cut -d/ -f1 ;;
  esac
}

bad=0
while IFS= read -r file; do
  from=$(layer_of "$file")
  [ -n "${may[$from]+set}" ] || continue
  while IFS=: read -r line inc; do
    to=$(layer_of "$inc")
    [ -n "${may[$to]+set}" ] || continue # a system or third-party header
    [ "$to" = "$from" ] && continue
    case " ${may[$from]} " in
      *" $to "*) ;;
      *)
        echo "$file:$line: $from may not include $inc ($to)"
        bad=1
        ;;
    esac
  done < <(grep -no '#include "[a-z]*/[A-Za-z0-9_/]*\.h"' "$file" | sed 's/#include "//;s/"$//')
done < <(git ls-files '*.h' '*.cpp' '*.c' | grep -v '^tests/')

[ "$bad" -eq 0 ] && echo "layers: every include points down"
exit "$bad"
