#include "wine_hive.h"
#include <gtest/gtest.h>
