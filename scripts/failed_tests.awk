# Prints why each failed test of a ctest LastTest.log failed: its name and the
# lines that say so (test-framework failures, sanitizer reports, time-outs),
# a few per test, so a short tail of the run still shows the cause.
/^[0-9]+\/[0-9]+ Testing: / { name = $3; n = 0; keep = 0; delete buf; next }
/^<end of output>$/ { inout = 0; next }
/^Output:$/ { inout = 1; getline; next }
inout {
  if ($0 ~ /: Failure$|runtime error:|ERROR: (Address|Leak|Undefined)Sanitizer|^SUMMARY: |Expected|Which is|Value of|Actual|  [A-Za-z_].* evaluates to|^\[  FAILED  \] [A-Za-z]/) keep = 3
  else if ($0 ~ /^    #[0-1] /) keep = 1
  if (keep > 0 && n < 12) { buf[n++] = $0; keep-- }
  next
}
/^Test Failed\.|^Test time.*\*\*\*|^Test Not Run/ { failed = 1 }
/^".*" end time:/ {
  if (failed) {
    printf "- %s\n", name
    for (i = 0; i < n; i++) printf "    %s\n", substr(buf[i], 1, 200)
    if (n == 0) print "    (no failure lines in its output)"
  }
  failed = 0
}
