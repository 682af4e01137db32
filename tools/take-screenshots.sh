#!/bin/sh
# Takes the pictures of the windows shown in the README: builds the
# example store and draws each window on the offscreen platform into
# docs/*.png. Run from the repository after a build.
set -eu
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/pellitrane" mkdb examples/mail.json "$work/mail.nsf" >/dev/null
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" \
  "$build/bin/pellitrane-gui-screenshots" "$work/mail.nsf" docs
ls docs/*.png
