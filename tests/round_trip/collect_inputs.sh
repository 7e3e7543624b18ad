# SPDX-License-Identifier: MIT
# Sourced by the round-trip scripts: the inputs of a case, as dir80 takes
# them, from the arguments up to "--".
#
#   collect_inputs RANDOM_IMAGE SCRATCH_DIR ARG...
#
# Sets inputs to the files (an ARG "random:SEED" becomes a 64 KiB image made
# by RANDOM_IMAGE in SCRATCH_DIR, loaded at 0) and consumed to the number of
# ARGs read, the "--" included, for the caller to shift.
collect_inputs() {
  local random_image=$1 scratch=$2 image
  shift 2
  inputs=()
  consumed=0
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
      random:*)
        image=$scratch/random_${1#random:}.bin
        "$random_image" "${1#random:}" "$image"
        inputs+=("$image@0")
        ;;
      *) inputs+=("$1") ;;
    esac
    shift
    consumed=$((consumed + 1))
  done
  if [ $# -gt 0 ]; then consumed=$((consumed + 1)); fi
}
