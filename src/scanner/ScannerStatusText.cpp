/*
 * Maps status codes to fixed English texts, which the scanner notices put in brackets inside their
 * German sentences.
 */
#include "ScannerStatusText.h"

// A code without a case, such as -5 or 1, gets the default text, so the result is never empty.
QString ScannerStatusText(std::int32_t code) {
  switch (code) {
    case 0:
      return QStringLiteral("Status OK");
    case -1:
      return QStringLiteral("Communication error!");
    case -2:
      return QStringLiteral("Bad parameter!");
    case -3:
      return QStringLiteral("Setup error!");
    case -4:
      return QStringLiteral("Invalid command number!");
    case -7:
      return QStringLiteral("Checksum error!");
    case -8:
      return QStringLiteral("Wrong character received!");
    case -9:
      return QStringLiteral("General error!");
    case 2:
      return QStringLiteral("File not found!");
    case 5:
      return QStringLiteral("Access denied!");
    case 6:
      return QStringLiteral("Couldn't open file for writing");
    default:
      return QStringLiteral("Unknown error!!!");
  }
}
