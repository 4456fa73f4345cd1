/*
 * Compares with WSAECONNREFUSED, because Windows sockets do not report errno.
 */
#include <winsock2.h>

#include "SocketError.h"

namespace socket_error {

bool IsConnectionRefused(long osError) { return osError == WSAECONNREFUSED; }

}  // namespace socket_error
