// The editor's rubber band: the rectangle between the anchor, where the
// button went down, and the pointer.
#pragma once

namespace quiz {

struct Band {
  double left = 0, top = 0, width = 0, height = 0;
};

// While the pointer is level with the anchor (same X or same Y) the band
// stays as it was; otherwise the anchor is one corner and the pointer the
// opposite one.
Band stretch_band(const Band& current, double anchor_x, double anchor_y, double x, double y);

}  // namespace quiz
