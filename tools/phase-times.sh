# Shared by tools/test.sh and tools/measure-ci.sh (sourced): the table of
# phase times and the slowest entries of a ctest run.

# A table of the phases named, in order, with their wall and CPU seconds
# from the two associative arrays named, and the total.
print_phase_rows() { # phases array, wall array, CPU array (names)
  local -n rows_phases=$1 rows_wall=$2 rows_cpu=$3
  printf '| %-11s | %9s | %9s |\n' phase "wall (s)" "CPU (s)"
  printf '| %-11s | %9s | %9s |\n' --- --- ---
  local phase total_wall=0 total_cpu=0
  for phase in "${rows_phases[@]}"; do
    printf '| %-11s | %9.1f | %9.1f |\n' "$phase" "${rows_wall[$phase]}" "${rows_cpu[$phase]}"
    total_wall=$(awk -v a="$total_wall" -v b="${rows_wall[$phase]}" 'BEGIN { print a + b }')
    total_cpu=$(awk -v a="$total_cpu" -v b="${rows_cpu[$phase]}" 'BEGIN { print a + b }')
  done
  printf '| %-11s | %9.1f | %9.1f |\n' total "$total_wall" "$total_cpu"
  # CI may get a machine of two cores: there the run takes at least half its
  # CPU time, whatever it took here.
  local two_cores
  two_cores=$(awk -v c="$total_cpu" 'BEGIN { printf "%.0f", c / 2 }')
  echo "CPU time $(printf '%.0f' "$total_cpu") s: on 2 cores at least $two_cores s ($((two_cores / 60)) min), CPU / 2."
  if [ "$two_cores" -gt 3600 ]; then
    echo "That estimate passes 60 minutes: CI's limit is 90 minutes a run."
  fi
}

# The slowest entries of a ctest run, from the output it printed. The last
# stage reads all that comes: a stage that stopped reading early (head) would
# end the sort before it with SIGPIPE now and then, which pipefail turns into
# a failed run after every test passed.
slowest_entries() { # ctest output, how many (10)
  grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$1" |
    sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [ .*]+ *[A-Za-z* ]+ +([0-9.]+) sec.*/\2 \1/;t;d' |
    sort -rn | awk -v most="${2:-10}" 'NR <= most { printf "  %8.1f s  %s\n", $1, $2 }'
}
