// The user's event interface is part of the library's public header.
#ifndef QUIC_CLIENT_NET_EVENT_CALLBACK_H_
#define QUIC_CLIENT_NET_EVENT_CALLBACK_H_

#include "quic/client/api/qzqu_client.h"

#endif  // QUIC_CLIENT_NET_EVENT_CALLBACK_H_
