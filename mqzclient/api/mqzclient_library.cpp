// The shared library mqzclient: the nine mqz_ functions of mqz_core, linked whole, and
// nothing else exported.
#include "mqzclient/api/mqz_client.h"
