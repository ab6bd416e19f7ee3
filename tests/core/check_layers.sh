#!/usr/bin/env bash
# Fails when a src folder includes from or links to a src folder that its line of the layer
# table does not allow:
#   check_layers.sh TABLE SRC_DIR LINK_GRAPH
# TABLE: "folder<TAB>allowed allowed ..." lines, '#' comments. LINK_GRAPH: as written by
# cmake/layering.cmake, "target<TAB>folder<TAB>deps" with deps transitive. Headers outside
# any folder (the generated app_info.h) and system headers are always allowed.
set -u -f
table=${1:?usage: check_layers.sh TABLE SRC_DIR LINK_GRAPH}
src=${2:?usage: check_layers.sh TABLE SRC_DIR LINK_GRAPH}
graph=${3:?usage: check_layers.sh TABLE SRC_DIR LINK_GRAPH}
for input in "$table" "$graph"; do
  if [[ ! -s $input ]]; then
    echo "$input: missing or empty"
    exit 2
  fi
done
if [[ ! -d $src ]]; then
  echo "$src: no such folder"
  exit 2
fi

declare -A allowed
while IFS=$'\t' read -r folder targets; do
  [[ -z $folder || $folder == \#* ]] && continue
  allowed[$folder]=" $folder $targets "
done <"$table"

may_use() { [[ ${allowed[$1]} == *" $2 "* ]]; }

status=0
declare -A reported
check_row() {
  if [[ -z ${allowed[$1]+set} ]]; then
    if [[ -z ${reported[$1]+set} ]]; then
      echo "$1/ has no line in $table"
      reported[$1]=1
    fi
    status=1
    return 1
  fi
}

# Includes: a file belongs to the folder it sits in, not to the folders above it.
while IFS=$'\t' read -r file spec; do
  file=${file#"$src"/}
  folder=${file%/*}
  [[ $folder == "$file" ]] && continue
  check_row "$folder" || continue
  header=${spec:1}
  [[ $header == */* ]] || continue
  used=${header%/*}
  # <x/...> is ours only when x is a src folder; "x/..." always is.
  [[ ${spec:0:1} == '<' && ! -d $src/${used%%/*} ]] && continue
  if ! may_use "$folder" "$used"; then
    echo "$file includes ${spec:0:1}$header${spec:0:1} from $used/"
    status=1
  fi
done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' "$src" |
           sed -nE 's/^([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]*)[">].*/\1\t\2\3/p')

# Links: a dependency counts when it is a target of a src folder.
declare -A folder_of
while IFS=$'\t' read -r target folder _; do
  folder_of[$target]=$folder
done <"$graph"
while IFS=$'\t' read -r target folder deps; do
  check_row "$folder" || continue
  for dep in $deps; do
    used=${folder_of[$dep]:-}
    if [[ -n $used ]] && ! may_use "$folder" "$used"; then
      echo "$target ($folder/) links $dep from $used/"
      status=1
    fi
  done
done <"$graph"

if ((status == 0)); then
  echo "every folder includes and links only what its layer allows"
fi
exit $status
