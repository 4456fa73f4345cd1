#pragma once

#include <UserPrompts.h>

#include <QString>
#include <cstdint>

#include "ScanErasure.h"
#include "ScannerReading.h"

// "Nicht alle Barcodes gelesen": what a listing of count barcodes missed or
// cut; the scanner stays full until all are read.
Prompt IncompleteListingNotice(const ListedRecords& records, std::int32_t count);

// The warning after a listing whose lines did not all reach the text file.
Prompt IncompleteTextFileNotice(const QString& path, int missing, int barcodes);

// "Scanner nicht gelöscht": why an erase did not happen (a read that failed,
// was cancelled or is not whole, a journal that could not be written, new
// scans that kept arriving), after lead.
Prompt NotErasedNotice(const ScanErasure& erasure, const QString& journalPath, const QString& lead);

// A system error number in German words.
QString SystemErrorText(int error);
