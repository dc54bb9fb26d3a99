#include "platform.h"

// Fixed when the game was configured: the build tree's or the installed share folder.
std::string installed_picture_folder(const std::string& configured) { return configured; }
