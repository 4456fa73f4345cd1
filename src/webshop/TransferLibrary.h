#pragma once

// The transfer library's lifetime within one web shop operation: initialised
// after the user has confirmed, released when the operation ends. Declare it
// before the operation's handles so that they are cleaned up first.
class TransferLibrary {
 public:
  TransferLibrary();
  ~TransferLibrary();
  TransferLibrary(const TransferLibrary&) = delete;
  TransferLibrary& operator=(const TransferLibrary&) = delete;
};
