// Native builds have no Windows folder and no RustDesk.
#include "rustdesk/machine_places.h"

namespace darvia {

std::string systemWindowsFolder() { return {}; }

}  // namespace darvia
