#pragma once
#include <string>

namespace darvia {

// A local calendar time as the machine shows it.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// "2024-03-07 09:05:41"
std::string logTimestamp(const LocalTime& t);
// "07/03/2024 09:05"
std::string copyTimestamp(const LocalTime& t);

}  // namespace darvia
