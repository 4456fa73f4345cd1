#include "TransferLibrary.h"

#include <curl/curl.h>

// A failed initialisation shows up as a failing handle or transfer.
TransferLibrary::TransferLibrary() { curl_global_init(CURL_GLOBAL_ALL); }

TransferLibrary::~TransferLibrary() { curl_global_cleanup(); }
