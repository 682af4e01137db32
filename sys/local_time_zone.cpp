#include "sys/local_time_zone.h"

#include <cstdlib>
#include <ctime>

namespace sys {

void ReadLocalTimeZoneOnce() {
  // The leading colon names a zone file, the same one the library falls
  // back to without TZ, so local times do not change.
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
  tzset();
}

}  // namespace sys
