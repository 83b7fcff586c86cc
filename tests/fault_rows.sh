# shellcheck shell=bash
# The fault program's table as the shell runners of its rows read it (tests/cross_faults.sh, and
# tests/kernel_faults.sh inside a booted kernel), and the one judgement of how a row ended, shared
# by them so that every runner holds each row to what the table says. Sourced; needs tools/units.sh.
#
#   read_table FILE              reads the table as `tarvik_faults --list` printed it into FILE:
#                                `rows`, the count, and for row I the fields row_name[I],
#                                row_ends[I], row_out[I], row_err_kind[I], row_err[I], row_stack[I],
#                                row_space[I], row_files[I], row_proc[I], row_frames[I], row_runs[I],
#                                row_env[I], row_sanitizer[I] and row_emulator[I], each as
#                                `tarvik_faults --list` documents it.
#   ending STATUS                prints how a shell's exit status STATUS ended, in the table's words:
#                                "exit N", or "signal NAME" for a status past 128.
#   judge_run I ENDED OUT ERR    sets `verdict` (passed, failed or skipped) and `detail` for one run
#                                of row I that ENDED so (the table's words) with its standard output
#                                and error in the files OUT and ERR. Status 77 is the fault program
#                                refusing the arrangement, a skip with its reason.
#   row_unit I RESULT DETAIL     records row I as one unit. Where `probed` is ON, configuring
#                                measured that the compiler probes the stack, and a row of megabyte
#                                frames that skips fails instead, unless the table itself says why
#                                it cannot hold here (BY_NATURE, a fourth argument, set).
#   record_row I RUNNER [RECORD] runs RUNNER I RUN for each run of row I, which must leave `ended`,
#                                and the files $work/out and $work/err, and records the row as one
#                                unit, through RECORD I RESULT DETAIL (default row_unit): the first
#                                run that does not pass decides it.

# Why a row of megabyte frames cannot hold where configuring found that the compiler does not
# probe the stack.
# shellcheck disable=SC2034 # The runners read it.
unprobed="the compiler emits no stack probes for this target, as configuring measured: a frame larger than a page may leap past the guard page and end in a bare SIGSEGV"

# shellcheck disable=SC2034 # The runners read the fields.
read_table() {
  local line field i=0 fields
  rows=0
  while IFS= read -r line; do
    fields=()
    while IFS= read -r -d $'\t' field; do
      printf -v field '%b' "$field"
      fields+=("$field")
    done <<<"$line"$'\t'
    if ((${#fields[@]} != 14)); then
      echo "the fault program's table has a line of ${#fields[@]} fields, not 14: $line" >&2
      return 1
    fi
    row_name[i]=${fields[0]} row_ends[i]=${fields[1]} row_out[i]=${fields[2]} row_err_kind[i]=${fields[3]}
    row_err[i]=${fields[4]} row_stack[i]=${fields[5]} row_space[i]=${fields[6]} row_files[i]=${fields[7]}
    row_proc[i]=${fields[8]} row_frames[i]=${fields[9]} row_runs[i]=${fields[10]} row_env[i]=${fields[11]}
    row_sanitizer[i]=${fields[12]} row_emulator[i]=${fields[13]}
    i=$((i + 1))
  done <"$1"
  rows=$i
  ((rows > 0)) || { echo "the fault program's table is empty" >&2; return 1; }
}

ending() {
  if (($1 > 128)); then
    echo "signal $(kill -l $(($1 - 128)))"
  else
    echo "exit $1"
  fi
}

# Sets the variable named $1 to the whole of the file $2, its last line feeds too.
whole() {
  local text
  text=$(cat "$2" && printf .)
  printf -v "$1" '%s' "${text%.}"
}

judge_run() {
  local i=$1 ended=$2 out err
  whole out "$3"
  whole err "$4"
  verdict=passed detail=""
  if [[ $ended == "exit 77" ]]; then
    verdict=skipped detail=${out%%$'\n'*}
    return 0
  fi
  local err_holds=0
  if [[ ${row_err_kind[i]} == pattern ]]; then
    [[ $err =~ ^(${row_err[i]})$ ]] && err_holds=1
  else
    [[ $err == "${row_err[i]}" ]] && err_holds=1
  fi
  if [[ $ended == "${row_ends[i]}" && $out == "${row_out[i]}" ]] && ((err_holds)); then return 0; fi
  verdict=failed
  detail="ended with $ended, wanted ${row_ends[i]}
standard output: $(printf '%q' "${out:0:400}"), wanted $(printf '%q' "${row_out[i]}")
standard error: $(printf '%q' "${err:0:400}"), wanted ${row_err_kind[i]} $(printf '%q' "${row_err[i]}")"
}

# shellcheck disable=SC2154 # `work` is the runner's scratch folder (tests/cross_build.sh).
record_row() {
  local i=$1 runner=$2 record=${3:-row_unit} run
  for ((run = 1; run <= row_runs[i]; run++)); do
    "$runner" "$i" "$run"
    judge_run "$i" "$ended" "$work/out" "$work/err"
    [[ $verdict == passed ]] && continue
    ((row_runs[i] == 1)) || detail="run $run of ${row_runs[i]}: $detail"
    break
  done
  "$record" "$i" "$verdict" "$detail"
}

row_unit() {
  local i=$1 result=$2 detail=$3
  if [[ $result == skipped && ${row_frames[i]} == large && ${probed:-} == ON && -z ${4:-} ]]; then
    result=failed
    detail="a row of megabyte frames skipped where configuring measured that the compiler probes: $detail"
  fi
  unit "$result" "${row_name[i]}" "$detail"
}
