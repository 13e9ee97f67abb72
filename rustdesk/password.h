#pragma once
// RustDesk's permanent password: 20 characters without the look-alikes I O l o 0 1, at least one
// upper-case letter, one lower-case letter and one digit, drawn without bias.
#include <string>

#include "core/error.h"
#include "core/random.h"

namespace darvia {

// Empty text and the source's error when a draw fails.
Result<std::string> genPassword(RandomSource& random);

}  // namespace darvia
