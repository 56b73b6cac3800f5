#!/usr/bin/env bash
# Regenerates speech-8k16.wav, the few seconds of synthetic speech that the
# codec tests and benchmarks code: 8000 Hz, 16-bit mono, canonical 44-byte
# header, normalised to -1 dBFS so that loud steps are exercised too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d /tmp/qvcodecs-speech.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en -s 160 -w "$tmp/s.wav" "Voice calls on the local network should sound clear and loud."
sox "$tmp/s.wav" -r 8000 -c 1 -b 16 "$here/speech-8k16.wav" gain -n -1
