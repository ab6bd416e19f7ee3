#!/usr/bin/env bash
# Fails when a core source file under the given src/ tree includes a Qt header.
# Core is every folder but app/ and settings-window/, less the Qt view files of
# engine/ and input/ (switch highlight, slot outlines, pointer card).
set -u
src=${1:?usage: check_no_qt.sh SRC_DIR}
offenders=$(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) \
              -not -path "$src/app/*" -not -path "$src/settings-window/*" \
              -not -path "$src/engine/switch_highlight*" \
              -not -path "$src/input/slot_outline*" -not -path "$src/input/pointer_card*" \
              -print0 |
            xargs -0 -r grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt|Q[A-Z])' || true)
if [[ -n "$offenders" ]]; then
  echo "core files include Qt headers:"
  echo "$offenders"
  exit 1
fi
echo "no Qt headers in core"
