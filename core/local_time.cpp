#include "core/local_time.h"

#include "core/number_text.h"

namespace darvia {

std::string logTimestamp(const LocalTime& t) {
  return zeroPadded(t.year, 4) + "-" + zeroPadded(t.month, 2) + "-" + zeroPadded(t.day, 2) + " " +
         zeroPadded(t.hour, 2) + ":" + zeroPadded(t.minute, 2) + ":" + zeroPadded(t.second, 2);
}

std::string copyTimestamp(const LocalTime& t) {
  return zeroPadded(t.day, 2) + "/" + zeroPadded(t.month, 2) + "/" + zeroPadded(t.year, 4) + " " +
         zeroPadded(t.hour, 2) + ":" + zeroPadded(t.minute, 2);
}

}  // namespace darvia
