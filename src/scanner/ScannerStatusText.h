#pragma once

#include <QString>
#include <cstdint>

// The message text of a status code of the scanner library.
QString ScannerStatusText(std::int32_t code);
