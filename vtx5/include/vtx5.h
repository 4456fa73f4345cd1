/* The scanner library: one connection to a KVR-7100 on a serial port.
 * Results are 32-bit: 0 success, negative status codes for errors
 * (-1 communication, -2 bad parameter, -4 invalid command, -7 checksum,
 * -8 wrong character, -9 general). Ports are COM numbers; vtx5/PROTOCOL.md
 * gives their device nodes, the protocol and every result in full. */
#ifndef VTX5_H
#define VTX5_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The build sets both for Windows: the calling convention of the maker's
 * library, and no marking, as a .def file names the exports and their
 * ordinals. */
#ifndef VTX5_CALL
#define VTX5_CALL
#endif
#ifndef VTX5_API
#define VTX5_API __attribute__((visibility("default")))
#endif

/* 1 when a compatible scanner answers on the port, else 0. */
VTX5_API int32_t VTX5_CALL VTX5_ProbePort(int32_t port);
/* Line speed preset 0 to 3 (9600, 19200, 57600, 115200 baud); 3 is the default. */
VTX5_API int32_t VTX5_CALL VTX5_ConfigureLink(int32_t mode);
/* Bound of every exchange, in milliseconds (> 0); 1000 until set. */
VTX5_API int32_t VTX5_CALL VTX5_SetTimeout(int32_t milliseconds);
/* Releases an open connection first, even when this opening fails. */
VTX5_API int32_t VTX5_CALL VTX5_OpenPort(int32_t port);
/* 0 when that port was open; -1 when it was not. */
VTX5_API int32_t VTX5_CALL VTX5_ClosePort(int32_t port);
/* 0 or more: number of stored barcodes; negative: status code. */
VTX5_API int32_t VTX5_CALL VTX5_CountStoredBarcodes(void);
/* status: 6 bytes. */
VTX5_API int32_t VTX5_CALL VTX5_QueryDeviceStatus(uint8_t* status);
/* Bytes 4 to 7 of the identity carry the serial number; size at least 9. */
VTX5_API int32_t VTX5_CALL VTX5_ReadDeviceIdentity(uint8_t* identity, int32_t size);
VTX5_API int32_t VTX5_CALL VTX5_QueryTextMode(void);
VTX5_API int32_t VTX5_CALL VTX5_QueryTrailerMode(void);
/* Greater than 0: the record's full length in bytes; never more than size
 * bytes are written, so a longer record arrives cut at size. 0: no record
 * at that index; negative: status code (-2 for index < 0 or size < 1). */
VTX5_API int32_t VTX5_CALL VTX5_ReadBarcodeRecord(uint8_t* record, int32_t index, int32_t size);
VTX5_API int32_t VTX5_CALL VTX5_ClearStoredBarcodes(void);

#ifdef __cplusplus
}
#endif

#endif
