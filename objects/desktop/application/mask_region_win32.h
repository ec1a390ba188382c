// The region a mask file holds (see CheckMaskFile): setDragRegion's shape
// for the main Flash window, and a Form's shape.
#pragma once

#include <windows.h>

#include <string>

// The file's region, moved by transform when one is given; null when the
// file cannot be read or is no mask file. The caller owns the region.
HRGN CreateMaskFileRegion(const std::string& path, const XFORM* transform);
