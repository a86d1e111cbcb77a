#pragma once

// The application's loaders for entry records: a font's information from the font registry, a
// file's from VDImageInfo, the font sample, and the file preview chain.

#include "inspection/KSDocFileInfo.h"

// given, with every empty function filled with the application's loader. Call on the main
// thread (the font sample reads the application font there).
KSDocFileInfoSources withDefaultInfoSources(KSDocFileInfoSources given = {});
