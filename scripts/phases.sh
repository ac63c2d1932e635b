# Sourced by scripts/test and scripts/fuzz: times their phases and prints each
# with the processor time its commands used and the load average at its end,
# so a slow run shows where its time went and how busy the machine was (on a
# shared machine the processor time is the steadier figure). A script called
# by another adds its phases to the caller's summary.
#   phase NAME    ends the running phase and starts NAME
#   phase_end     ends the running phase

_phase_name=
_phase_start=0
_phase_cpu_start=0

# Sets _phase_cpu to the user and system seconds of this shell's finished
# commands. `times` must run in this shell: a subshell would count only its own.
_phase_cpu_now() {
  times >"$VELACORD_PHASE_LOG.times"
  _phase_cpu=$(awk 'NR == 2 { gsub(/[ms]/, " "); print int($1 * 60 + $2 + $3 * 60 + $4) }' \
    "$VELACORD_PHASE_LOG.times")
}

_phase_record() {
  _phase_cpu_now
  printf '  %-14s %5ds  cpu %6ds  %-9s load %s\n' "$_phase_name" $((SECONDS - _phase_start)) \
    $((_phase_cpu - _phase_cpu_start)) "$1" "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$VELACORD_PHASE_LOG"
  _phase_name=
}

phase_end() {
  if [ -n "$_phase_name" ]; then _phase_record ""; fi
}

phase() {
  phase_end
  _phase_name=$1
  _phase_start=$SECONDS
  _phase_cpu_now
  _phase_cpu_start=$_phase_cpu
}

# A phase still running when the script exits is the one that failed.
_phase_exit() {
  local rc=$?
  if [ -n "$_phase_name" ]; then _phase_record "(failed)"; fi
  if [ -n "${_phase_owner:-}" ]; then
    echo "phase times ($(nproc) cores; load average over 1, 5 and 15 minutes):"
    cat "$VELACORD_PHASE_LOG"
    printf '  %-14s %5ds\n' total "$SECONDS"
    if [ -s "$VELACORD_PHASE_LOG.failures" ]; then
      echo "why the failed tests failed:"
      cat "$VELACORD_PHASE_LOG.failures"
    fi
    rm -f "$VELACORD_PHASE_LOG" "$VELACORD_PHASE_LOG.times" "$VELACORD_PHASE_LOG.failures"
  fi
  return $rc
}

if [ -z "${VELACORD_PHASE_LOG:-}" ]; then
  VELACORD_PHASE_LOG=$(mktemp)
  export VELACORD_PHASE_LOG
  _phase_owner=1
fi
trap _phase_exit EXIT
