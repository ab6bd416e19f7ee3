#!/usr/bin/env bash
# Fails when a core source file under the given src/ tree includes a Qt header.
# Core is every folder but app/, overlay/ and settings-window/.
set -u
src=${1:?usage: check_no_qt.sh SRC_DIR}
offenders=$(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) \
              -not -path "$src/app/*" -not -path "$src/overlay/*" -not -path "$src/settings-window/*" \
              -print0 |
            xargs -0 -r grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt|Q[A-Z])' || true)
if [[ -n "$offenders" ]]; then
  echo "core files include Qt headers:"
  echo "$offenders"
  exit 1
fi
echo "no Qt headers in core"
