/*
 * Keeps the one settings store and the typed reads on it. Each read fetches the store through
 * OpenedSettingsRegistry, which throws when there is none, so opening comes first. It then looks
 * the name up, checks type and size and decodes the bytes; a missing name is written with its
 * default, so a first read also changes the store.
 */
#include "engine/Regstri.h"

#include <bit>

namespace vandrel {

std::unique_ptr<SettingsStore> SettingsRegistry;

#define VANDREL_LIST_VALUE_NAME(name) name##ValueName,
// Expanding the header's name list again, each entry as its ValueName constant, keeps array and
// constants from drifting apart. The count is taken here because the header declares the array
// without a size.
const char* const kSettingsValueNames[] = {VANDREL_SETTINGS_VALUE_NAMES(VANDREL_LIST_VALUE_NAME)};
#undef VANDREL_LIST_VALUE_NAME
const std::size_t kSettingsValueNameCount = sizeof(kSettingsValueNames) / sizeof(kSettingsValueNames[0]);

bool OpenSettingsRegistry(const std::filesystem::path& file, std::string& error) {
  // The old store goes first and the new one is published only once its key is open, so a failure
  // below leaves no store rather than a stale one.
  SettingsRegistry.reset();
  error.clear();
  auto store = std::make_unique<SettingsStore>(file);
  try {
    if (!store->OpenKey(kSettingsKey, true)) {
      error = "the settings key cannot be opened";
      return false;
    }
  } catch (const SettingsError& e) {
    error = e.what();
    return false;
  }
  SettingsRegistry = std::move(store);
  return true;
}

bool OpenSettingsRegistry(std::string& error) { return OpenSettingsRegistry(SettingsStore::DefaultFile(), error); }

std::string RegistryErrorMessage(const std::string& error) {
  std::string text = "Registry error, terminating!";
  if (!error.empty()) text += "\n" + error;
  return text;
}

void CloseSettingsRegistry() {
  if (SettingsRegistry) SettingsRegistry->CloseKey();
  SettingsRegistry.reset();
}

SettingsStore& OpenedSettingsRegistry() {
  if (!SettingsRegistry) throw SettingsError(SettingsError::Kind::NoKey, "the settings key is not open");
  return *SettingsRegistry;
}

namespace {

SettingsStore& Registry() { return OpenedSettingsRegistry(); }

[[noreturn]] void InvalidType(const std::string& name) {
  throw SettingsError(SettingsError::Kind::WrongType, "Invalid data type for '" + name + "'");
}

std::int32_t DecodeInteger(const SettingsValue& value) {
  if (value.type != static_cast<int>(SettingsValueType::Integer)) InvalidType(value.name);
  if (value.data.size() != 4)
    throw SettingsError(SettingsError::Kind::WrongType, "Failed to get data for '" + value.name + "'");
  // Least significant byte first: 2C 01 00 00 gives 44 + 256 = 300. The top byte is widened to
  // unsigned before its shift, as 0x80 or more would not fit a signed int.
  std::uint32_t u =
      value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<std::uint32_t>(value.data[3]) << 24);
  return static_cast<std::int32_t>(u);
}

// The value as stored, or nothing when the name does not exist (whatever its type).
bool Lookup(SettingsStore& registry, const std::string& name, SettingsValue& value) {
  if (!registry.ValueExists(name)) return false;
  value = registry.ReadRaw(name);
  // DecodeInteger takes the name for its errors from this field.
  value.name = name;
  return true;
}

}  // namespace

std::vector<std::uint8_t> RegistryFloatBytes(double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  std::vector<std::uint8_t> bytes(8);
  // Shifting fixes the byte order whatever the machine: 1.0 is stored as six zero bytes, then F0
  // and 3F.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return bytes;
}

bool ReadRegistryBool(const std::string& name, bool defaultValue) {
  SettingsStore& registry = Registry();
  SettingsValue value;
  if (Lookup(registry, name, value)) return DecodeInteger(value) != 0;
  registry.WriteInteger(name, defaultValue ? 1 : 0);
  return defaultValue;
}

std::int32_t ReadRegistryInteger(const std::string& name, std::int32_t defaultValue) {
  SettingsStore& registry = Registry();
  SettingsValue value;
  if (Lookup(registry, name, value)) return DecodeInteger(value);
  registry.WriteInteger(name, defaultValue);
  return defaultValue;
}

std::string ReadRegistryString(const std::string& name, const std::string& defaultValue) {
  SettingsStore& registry = Registry();
  SettingsValue value;
  if (Lookup(registry, name, value)) {
    if (value.type != static_cast<int>(SettingsValueType::String) &&
        value.type != static_cast<int>(SettingsValueType::ExpandString))
      InvalidType(name);
    std::string text(value.data.begin(), value.data.end());
    // Text ends at the first NUL, so stored bytes A, B, NUL read as AB; without one the whole data
    // is kept.
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return text;
  }
  registry.WriteString(name, defaultValue);
  return defaultValue;
}

double ReadRegistryFloat(const std::string& name, float defaultValue) {
  SettingsStore& registry = Registry();
  SettingsValue value;
  if (Lookup(registry, name, value)) {
    if (value.type != static_cast<int>(SettingsValueType::Binary)) InvalidType(name);
    if (value.data.size() != 8)
      throw SettingsError(SettingsError::Kind::WrongType, "Failed to get data for '" + name + "'");
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(value.data[i]) << (8 * i);
    return std::bit_cast<double>(bits);
  }
  // Returning the widened value makes the first read agree with later ones: 0.1f gives about
  // 0.1000000015 both times.
  const double widened = static_cast<double>(defaultValue);
  registry.WriteBinary(name, RegistryFloatBytes(widened));
  return widened;
}

}  // namespace vandrel
