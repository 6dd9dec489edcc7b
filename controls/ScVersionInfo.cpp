/*
 * Loads the version resource of one executable into memory and serves its texts, numbers and flags
 * from there. The constructor, a changed path and Loaded all end in ReadVersionInfo, which
 * replaces every stored value, so the getters touch no file.
 */
#include "controls/ScVersionInfo.h"

#include <stdexcept>

#include "platform/os/Paths.h"
#include "platform/os/VersionResource.h"

namespace vandrel {

namespace vr = versionresource;

TScVersionInfo::TScVersionInfo() { ReadVersionInfo(); }

void TScVersionInfo::SetFilePath(const std::string& path) {
  if (path == filePath_) return;
  filePath_ = path;
  // While loading, the path is only stored; Loaded does the read.
  if (!IsLoading()) ReadVersionInfo();
}

void TScVersionInfo::Loaded() {
  TScComponent::Loaded();
  ReadVersionInfo();
}

void TScVersionInfo::ReadVersionInfo() {
  // An empty path becomes the running program's file and stays so.
  if (filePath_.empty()) filePath_ = paths::ProgramFile().string();
  const vr::ReadResult read = vr::ReadFileVersionResource(filePath_);
  available_ = read.status == vr::ReadStatus::Ok;
  vr::VersionResource resource;
  if (available_)
    resource = read.resource;
  else
    resource.items.fill("Value Not Available");
  strings_.assign(resource.items.begin(), resource.items.end());
  major_ = resource.fixed.major;
  minor_ = resource.fixed.minor;
  release_ = resource.fixed.release;
  build_ = resource.fixed.build;
  const std::uint32_t flags = resource.fixed.fileFlags;
  // Each flag is one bit of the mask: 0x21 sets debug_ and specialBuild_ and leaves the other two
  // false.
  debug_ = flags & 0x1;
  preRelease_ = flags & 0x2;
  privateBuild_ = flags & 0x8;
  specialBuild_ = flags & 0x20;
}

const std::string& TScVersionInfo::GetVersionString(int index) const {
  // The size is cast to int so that a negative index is not compared as a huge unsigned one.
  if (index < 0 || index >= static_cast<int>(strings_.size()))
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return strings_[static_cast<std::size_t>(index)];
}

}  // namespace vandrel
