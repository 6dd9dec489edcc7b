#pragma once

// Shared by the fuzz targets and their replay program.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The entry point every target defines; libFuzzer or the replay calls it once
// per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vandrel::fuzz {

// Fails the run (a crash libFuzzer records with its input, or a failed replay)
// when a property does not hold.
[[noreturn]] void PropertyFailed(const char* what, const char* file, int line);

// A private scratch folder for the targets that need files: made on first use,
// removed when the process ends.
const std::filesystem::path& ScratchFolder();

// Writes bytes to a file below ScratchFolder() and returns its path.
std::filesystem::path WriteScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace vandrel::fuzz

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::vandrel::fuzz::PropertyFailed(#condition, __FILE__, __LINE__))
