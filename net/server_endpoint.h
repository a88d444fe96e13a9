#pragma once

#include "platform/server_endpoint.h"

// The protocol clients take the server as the configuration gives it.
namespace kestrom::net {

using kestrom::Security;
using ServerSettings = kestrom::ServerEndpoint;

}  // namespace kestrom::net
