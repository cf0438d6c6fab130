// The unit that precompiles the common test headers (tests/CMakeLists.txt).
#include "support/CommonTestHeaders.h"
