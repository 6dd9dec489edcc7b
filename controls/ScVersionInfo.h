#pragma once

// TScVersionInfo: the ten version texts of an executable file.

#include <cstdint>
#include <string>
#include <vector>

#include "controls/ScCommon.h"

namespace vandrel {

// Reads the version resource of an executable (the running program's own
// when FilePath is empty) and offers its ten texts by index: 0 company,
// 1 description, 2 file version, 3 internal name, 4 copyright, 5 trademarks,
// 6 original file name, 7 product name, 8 product version, 9 comments.
// A file without a version resource reads "Value Not Available" in every
// item; so does one whose resource cannot be read.
class TScVersionInfo : public TScComponent {
 public:
  TScVersionInfo();

  const std::string& FilePath() const { return filePath_; }
  virtual void SetFilePath(const std::string& path);
  void Loaded() override;

  void ReadVersionInfo();
  // Throws std::out_of_range for an index outside 0 to 9.
  const std::string& GetVersionString(int index) const;
  const std::string& GetVersionField(std::uint8_t index) const { return GetVersionString(index); }

  bool VersionInfoAvailable() const { return available_; }
  std::uint16_t Major() const { return major_; }
  std::uint16_t Minor() const { return minor_; }
  std::uint16_t Release() const { return release_; }
  std::uint16_t Build() const { return build_; }
  bool IsDebug() const { return debug_; }
  bool IsPreRelease() const { return preRelease_; }
  bool IsPrivateBuild() const { return privateBuild_; }
  bool IsSpecialBuild() const { return specialBuild_; }

 private:
  std::string filePath_;
  std::vector<std::string> strings_;
  bool available_ = false;
  std::uint16_t major_ = 0, minor_ = 0, release_ = 0, build_ = 0;
  bool debug_ = false, preRelease_ = false, privateBuild_ = false, specialBuild_ = false;
};

}  // namespace vandrel
