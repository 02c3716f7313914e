#include "network_providers.h"

#include "registry.h"

int displayNetworkProviders() { return 20; }
