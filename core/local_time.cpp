/*
 * Renders a LocalTime as zero-padded text: year first and with seconds in logTimestamp, day first
 * and down to the minute in copyTimestamp.
 */
#include "core/local_time.h"

#include <cstdio>

namespace darvia {

std::string logTimestamp(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

std::string copyTimestamp(const LocalTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
  return buf;
}

}  // namespace darvia
