// The three registry operations the provider listing uses, with their Windows names, arguments
// and results. On Windows they are the system's own; elsewhere registry_api.h declares the same
// functions, and a backend chosen by the build defines them.
#pragma once

#include "registry_api.h"
