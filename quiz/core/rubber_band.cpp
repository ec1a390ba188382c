/*
 * Takes the smaller coordinate as left or top and the distance to the anchor as size, so neither
 * size comes out negative.
 */
#include "quiz/core/rubber_band.h"

namespace quiz {

Band stretch_band(const Band& current, double anchor_x, double anchor_y, double x, double y) {
  if (x == anchor_x || y == anchor_y) return current;
  Band band;
  band.left = x > anchor_x ? anchor_x : x;
  band.top = y > anchor_y ? anchor_y : y;
  band.width = x > anchor_x ? x - anchor_x : anchor_x - x;
  band.height = y > anchor_y ? y - anchor_y : anchor_y - y;
  return band;
}

}  // namespace quiz
