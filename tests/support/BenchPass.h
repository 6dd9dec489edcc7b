#pragma once

// The benchmarks' one switch: with VANDREL_BENCH_SMALL=1 in the environment
// every benchmark runs one small pass of its work (one round, small sizes,
// a short soak), so that a test run sees each one still runs. Its figures
// then mean nothing; only its exit status counts, and with it the checks it
// makes of what it wrote.

namespace vandrel::test {

bool BenchSmallPass();

// A benchmark's count (rounds, rows, files, seconds): full in a full run,
// small in the small pass.
int BenchCount(int full, int small);

// A check of what the benchmark wrote (a peer reads it back, say), printed as
// its figure's line: "<figure> ok" or "<figure> FAILED". Gives passed.
bool BenchCheck(const char* figure, bool passed);

// What main returns at its end: non-zero once a check has failed, so that the
// small pass in a test run fails with it.
int BenchExitCode();

}  // namespace vandrel::test
