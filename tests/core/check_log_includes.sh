#!/usr/bin/env bash
# Fails when a file under SRC_DIR/log includes from another src folder: the log sits below
# everything. Allowed are "log/...", the generated "app_info.h" and system headers.
set -u
src=${1:?usage: check_log_includes.sh SRC_DIR}
if [[ ! -d $src/log ]]; then
  echo "$src/log: no such folder"
  exit 2
fi

status=0
while IFS= read -r -d '' file; do
  while IFS= read -r spec; do
    path=${spec:1}
    if [[ ${spec:0:1} == '"' ]]; then
      [[ $path == log/* || $path == app_info.h ]] && continue
    else
      # <x/...> is ours when x is a src folder.
      top=${path%%/*}
      [[ $path != */* || $top == log || ! -d $src/$top ]] && continue
    fi
    echo "$file includes ${spec:0:1}$path${spec:0:1}"
    status=1
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]*)[">].*/\1\2/p' "$file")
done < <(find "$src/log" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if ((status == 0)); then
  echo "log includes only log/ and app_info.h"
fi
exit $status
