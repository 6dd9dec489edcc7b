/*
 * Picks a path, tries to decode the file behind it and hands the result to the caller's greeting,
 * forgetting a configured path that fails so the next call takes the default.
 */
#include "seating/GreetingPicture.h"

#include <QFile>

#include "engine/Regstri.h"

namespace vandrel {

bool ShowGreetingImage(bool welcome, welcomeproperty& copies, GreetingPicture& greeting,
                       const std::filesystem::path& programFolder) {
  std::string path = (programFolder / kDefaultGreetingFile).string();
  bool transparent = true;
  // A reference, not a copy: clearing it after a failed load empties the caller's setting itself.
  std::string& candidate = welcome ? copies.WelcomeImage : copies.GoodbuyImage;
  const bool named = !candidate.empty();
  if (named) {
    path = candidate;
    transparent = welcome ? copies.WelcomeImageTransparent : copies.GoodByeImageTransparent;
  }
  Picture loaded;
  QFile file(QString::fromStdString(path));
  if (file.open(QIODevice::ReadOnly) && loaded.LoadFromBytes(file.readAll())) {
    greeting.picture = std::move(loaded);
    greeting.transparent = transparent;
    return true;
  }
  if (named) {
    candidate.clear();
    OpenedSettingsRegistry().WriteString(welcome ? "DisplayWPWelcomeImage" : "DisplayWPGoodbuyImage", "");
  }
  return false;
}

}  // namespace vandrel
