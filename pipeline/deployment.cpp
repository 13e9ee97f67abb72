/*
 * Copies the compiled-in settings into ServerSettings by position, in member order.
 */
#include <deployment_settings.h>

#include "pipeline/install_env.h"

namespace darvia {

ServerSettings deploymentSettings() {
  return {settings::serverHost, settings::apiServer, settings::serverKey, settings::serverConfig};
}

}  // namespace darvia
