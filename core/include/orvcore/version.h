// The version of the core services library. The macros give the version a program was built
// against; orvcore::version() gives that of the library it runs with, which may be a later 1.x.
#pragma once

#include "orvcore/export.h"

#define ORVCORE_VERSION_MAJOR 1
#define ORVCORE_VERSION_MINOR 1
#define ORVCORE_VERSION_PATCH 0
#define ORVCORE_VERSION_STRING "1.1.0"
// One number that grows with every release: MAJOR * 10000 + MINOR * 100 + PATCH.
#define ORVCORE_VERSION \
    (ORVCORE_VERSION_MAJOR * 10000 + ORVCORE_VERSION_MINOR * 100 + ORVCORE_VERSION_PATCH)

namespace orvcore {

// "MAJOR.MINOR.PATCH" of the library loaded, as ORVCORE_VERSION_STRING was when it was built.
// Available from library version 1.1.0 on.
ORVCORE_API const char* version();

}  // namespace orvcore
