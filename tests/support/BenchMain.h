#pragma once

// The benchmarks of one test folder share one program, bench_<folder>; each
// benchmark is still a command of its own, bin/bench-<name>, a link to that
// program. The build gives each benchmark's main a name of its own and lists
// the folder's benchmarks in a table (tests/CMakeLists.txt), whose main hands
// it to RunNamedBench.

#include <span>

namespace vandrel::test {

struct BenchEntry {
  const char* name;  // bench-<name>
  int (*run)(int argc, char** argv);
};

// Runs the benchmark the program was started as (bench-<name>), else the one
// its first argument names (`bench_engine conferencevotes --call`), with the
// arguments after the name. Gives its exit status, or 2 with the list of the
// program's benchmarks when no benchmark is named.
int RunNamedBench(std::span<const BenchEntry> entries, int argc, char** argv);

// A benchmark's main takes the program's arguments or none.
inline int CallBenchMain(int (*run)(), int, char**) { return run(); }
inline int CallBenchMain(int (*run)(int, char**), int argc, char** argv) { return run(argc, argv); }

}  // namespace vandrel::test
