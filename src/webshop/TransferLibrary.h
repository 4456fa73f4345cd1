#pragma once

#include <curl/curl.h>

#include <string>

#include "CurlFunctions.h"

// The transfer library (libcurl) within one web shop operation. The first
// operation of the process loads it from its file, which then stays loaded;
// each operation initialises it after the user has confirmed and releases it
// when the operation ends. Declare it before the operation's handles so that
// they are cleaned up first.
class TransferLibrary {
 public:
  TransferLibrary();
  ~TransferLibrary();
  TransferLibrary(const TransferLibrary&) = delete;
  TransferLibrary& operator=(const TransferLibrary&) = delete;

  // False when the file could not be loaded: no transfer can be made.
  explicit operator bool() const { return load_.functions.has_value(); }
  // Only while loaded.
  const CurlFunctions& Functions() const { return *load_.functions; }

  // The file the library is loaded from, as the user is told.
  static const char* File();
  // Why the file could not be loaded; empty when it was.
  const std::string& LoadFailure() const { return load_.failure; }

  // The library's text for a result code; empty when it is not loaded.
  std::string ResultText(CURLcode result) const;

 private:
  const CurlLoad& load_;
};
