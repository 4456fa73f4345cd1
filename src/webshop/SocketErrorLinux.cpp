/*
 * Compares with errno's ECONNREFUSED, the number Linux reports.
 */
#include <cerrno>

#include "SocketError.h"

namespace socket_error {

bool IsConnectionRefused(long osError) { return osError == ECONNREFUSED; }

}  // namespace socket_error
