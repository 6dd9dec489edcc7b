#pragma once

// Random bytes for salts and cipher headers.

#include <cstddef>
#include <cstdint>

namespace vandrel::zip {

// Fills the buffer from the system's cryptographic random source (full byte
// range). Salts and encryption headers come from here, never from a generator
// seeded with the clock, so two entries never share them.
void FillSecureRandom(void* buffer, size_t count);

}  // namespace vandrel::zip
