#pragma once

#include <string>

// Why the library refused, in its own words; without a display it fails before it can say why.
std::string library_reason();
