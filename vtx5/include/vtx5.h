/* The scanner library: one connection to a KVR-7100 on a serial port.
 * Results are 32-bit: 0 success, negative status codes for errors
 * (-1 communication, -2 bad parameter, -7 checksum, -8 wrong character). */
#ifndef VTX5_H
#define VTX5_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VTX5_API __attribute__((visibility("default")))

/* 1 when a compatible scanner answers on the port, else 0. */
VTX5_API int32_t VTX5_ProbePort(int32_t port);
VTX5_API int32_t VTX5_ConfigureLink(int32_t mode);
/* Bound of every read, in milliseconds. */
VTX5_API int32_t VTX5_SetTimeout(int32_t milliseconds);
VTX5_API int32_t VTX5_OpenPort(int32_t port);
VTX5_API int32_t VTX5_ClosePort(int32_t port);
/* 0 or more: number of stored barcodes; negative: status code. */
VTX5_API int32_t VTX5_CountStoredBarcodes(void);
/* status: 6 bytes. */
VTX5_API int32_t VTX5_QueryDeviceStatus(uint8_t* status);
/* Bytes 4 to 7 of the identity carry the serial number; size at least 9. */
VTX5_API int32_t VTX5_ReadDeviceIdentity(uint8_t* identity, int32_t size);
VTX5_API int32_t VTX5_QueryTextMode(void);
VTX5_API int32_t VTX5_QueryTrailerMode(void);
/* Greater than 0: record length in bytes, never more than size is written;
 * 0 or less: no record. */
VTX5_API int32_t VTX5_ReadBarcodeRecord(uint8_t* record, int32_t index, int32_t size);
VTX5_API int32_t VTX5_ClearStoredBarcodes(void);

#ifdef __cplusplus
}
#endif

#endif
