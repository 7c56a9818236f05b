left by an earlier ktest run
