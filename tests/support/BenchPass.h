#pragma once

// The benchmarks' one switch: with VANDREL_BENCH_SMALL=1 in the environment
// every benchmark runs one small pass of its work (one round, small sizes,
// a short soak), so that a test run sees each one still runs. Its figures
// then mean nothing; only its exit status counts.

namespace vandrel::test {

bool BenchSmallPass();

// A benchmark's count (rounds, rows, files, seconds): full in a full run,
// small in the small pass.
int BenchCount(int full, int small);

}  // namespace vandrel::test
