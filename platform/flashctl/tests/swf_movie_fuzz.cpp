// Any bytes given to the SWF reader end in a movie or a clean failure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "swf_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  swf::Movie movie;
  std::string error;
  swf::read_movie(data, size, &movie, &error);
  return 0;
}
