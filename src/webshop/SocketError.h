#pragma once

// The system's error numbers of a failed connect, as libcurl hands them over
// (CURLINFO_OS_ERRNO): errno on Linux, the Windows sockets error on Windows.
// One source file per system.
namespace socket_error {

// The other side refused the connection: nobody listens on that port.
bool IsConnectionRefused(long osError);

}  // namespace socket_error
