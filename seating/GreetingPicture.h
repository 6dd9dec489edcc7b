#pragma once

// The welcome page's greeting picture: the stored welcome or goodbye picture,
// else the default picture beside the program.

#include <filesystem>

#include "platform/canvas/Picture.h"
#include "seating/DisplaySettings.h"

namespace vandrel {

inline constexpr const char kDefaultGreetingFile[] = "DefWelc.bmp";

struct GreetingPicture {
  Picture picture;
  bool transparent = true;
};

// Loads the welcome (welcome true) or goodbye picture into greeting: the
// path the display's copies name, else the default picture in programFolder
// (transparent). A named picture that cannot be loaded has its path emptied,
// in the copies and in the settings, so the default is used from then on;
// the previous picture then stays, as it does when the default fails.
// Returns whether a picture was loaded.
bool ShowGreetingImage(bool welcome, welcomeproperty& copies, GreetingPicture& greeting,
                       const std::filesystem::path& programFolder);

}  // namespace vandrel
