/*
 * Reports the version the library was built with, whatever header callers compiled against.
 */
#include "orvcore/version.h"

namespace orvcore {

const char* version() { return ORVCORE_VERSION_STRING; }

}  // namespace orvcore
