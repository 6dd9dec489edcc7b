/*
 * Turns the operator password into its stored form and back, and keeps that form in the settings
 * store; reading and writing leave the scrambling to the caller.
 */
#include "console/OperatorPassword.h"

#include <vector>

#include "engine/Regstri.h"
#include "platform/os/SettingsStore.h"

namespace vandrel {

std::string ScramblePassword(const std::string& password) {
  std::string out(password.size(), '\0');
  const std::size_t n = password.size();
  // "AB" is 65, 66: 65 goes last as 189 and 66 first as 188. Byte 254 becomes 0 and 255 wraps to
  // 255, so the result may hold zero bytes and must be handled by its length.
  for (std::size_t i = 0; i < n; ++i)
    out[n - 1 - i] = static_cast<char>(static_cast<unsigned char>(254 - static_cast<unsigned char>(password[i])));
  return out;
}

std::string UnscramblePassword(const std::string& stored) { return ScramblePassword(stored); }

std::string ReadStoredPassword(SettingsStore& store) {
  const SettingsValueType type = store.GetDataType(BasicSDAFData_22ValueName);
  if (type == SettingsValueType::None) {
    // Missing: written with its default, no password.
    WriteStoredPassword(store, {});
    return {};
  }
  if (type == SettingsValueType::String || type == SettingsValueType::ExpandString)
    return store.ReadString(BasicSDAFData_22ValueName);
  const std::vector<std::uint8_t> bytes = store.ReadBinary(BasicSDAFData_22ValueName);
  return std::string(bytes.begin(), bytes.end());
}

void WriteStoredPassword(SettingsStore& store, const std::string& stored) {
  store.WriteBinary(BasicSDAFData_22ValueName, std::vector<std::uint8_t>(stored.begin(), stored.end()));
}

}  // namespace vandrel
