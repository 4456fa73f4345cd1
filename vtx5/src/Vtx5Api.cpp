#include <vtx5.h>

namespace {
constexpr int32_t kCommunicationError = -1;
}

int32_t VTX5_ProbePort(int32_t) { return 0; }
int32_t VTX5_ConfigureLink(int32_t) { return 0; }
int32_t VTX5_SetTimeout(int32_t) { return 0; }
int32_t VTX5_OpenPort(int32_t) { return kCommunicationError; }
int32_t VTX5_ClosePort(int32_t) { return 0; }
int32_t VTX5_CountStoredBarcodes(void) { return kCommunicationError; }
int32_t VTX5_QueryDeviceStatus(uint8_t*) { return kCommunicationError; }
int32_t VTX5_ReadDeviceIdentity(uint8_t*, int32_t) { return kCommunicationError; }
int32_t VTX5_QueryTextMode(void) { return kCommunicationError; }
int32_t VTX5_QueryTrailerMode(void) { return kCommunicationError; }
int32_t VTX5_ReadBarcodeRecord(uint8_t*, int32_t, int32_t) { return kCommunicationError; }
int32_t VTX5_ClearStoredBarcodes(void) { return kCommunicationError; }
