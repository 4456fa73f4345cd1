#pragma once

#include <UserPrompts.h>

#include <QString>
#include <cstdint>

#include "ScanErasure.h"

// The warning after a listing in which count - read records could not be
// read: the scanner stays full until they are.
Prompt IncompleteListingNotice(std::int32_t unread, std::int32_t count);

// The warning after a listing whose lines did not all reach the text file.
Prompt IncompleteTextFileNotice(const QString& path, int missing, int barcodes);

// "Scanner nicht gelöscht": why an erase did not happen (a failed read or a
// journal that could not be written), after lead.
Prompt NotErasedNotice(const ScanErasure& erasure, const QString& journalPath, const QString& lead);

// A system error number in German words.
QString SystemErrorText(int error);
