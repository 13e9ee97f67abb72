#include <deployment_settings.h>

#include "acquire/publishers.h"
#include "pipeline/install_env.h"

namespace darvia {

ServerSettings deploymentSettings() {
  return {settings::serverHost, settings::apiServer, settings::serverKey, settings::serverConfig};
}

std::vector<std::string> deploymentPublishers() { return splitPublishers(settings::expectedPublishers); }

}  // namespace darvia
