#pragma once

#include <QByteArray>
#include <string>

#include "CurlFunctions.h"

// Where a request to the address goes, read by the transfer library's own
// address reader, the one it connects by: scheme, host and port, as in
// "https://shop.dealer.de:443". Empty when the library cannot read the
// address, and then cannot send anything to it either.
std::string ShopHost(const CurlFunctions& curl, const QByteArray& address);
