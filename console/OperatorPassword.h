#pragma once

// The operator password's stored form: the password's bytes in reverse order,
// each byte b stored as 254 - b (modulo 256). The transformation is its own
// inverse. The settings file keeps the stored form as a binary value.

#include <string>

namespace vandrel {

class SettingsStore;

// The longest password the Settings dialog takes.
constexpr int kMaxPasswordLength = 32;

std::string ScramblePassword(const std::string& password);
std::string UnscramblePassword(const std::string& stored);

// The stored form as kept in the settings file (binary; a text value written
// by an older version is taken as it is). Empty when there is none; a
// missing value is written with that default.
std::string ReadStoredPassword(SettingsStore& store);
// Writes the stored form (empty: no password) as a binary value.
void WriteStoredPassword(SettingsStore& store, const std::string& stored);

}  // namespace vandrel
