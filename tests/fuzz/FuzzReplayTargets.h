#pragma once

// The fuzz targets the replay program holds: each target's entry point, and
// its set-up where it has one, under names of its own.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vandrel::fuzz {

struct ReplayTarget {
  const char* name;
  int (*testOneInput)(const std::uint8_t* data, std::size_t size);
  int (*initialize)(int* argc, char*** argv);  // null where the target needs no set-up
};

std::span<const ReplayTarget> ReplayTargets();

}  // namespace vandrel::fuzz
