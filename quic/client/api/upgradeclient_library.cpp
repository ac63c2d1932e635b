// The shared library's own translation unit. The client library is linked in whole; the
// version script keeps only its interface visible.
#include "quic/client/api/qzqu_client.h"
