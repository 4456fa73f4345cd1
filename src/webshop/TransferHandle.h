#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

#include "TransferLibrary.h"

class WorkProgress;

// One transfer at a time of the running operation: an easy handle on a multi
// handle of its own, so that the wait for the network wakes at once when the
// user cancels. The library keeps pointing at the header lists of the requests
// made on a handle until its clean-up, so the handle keeps them and releases
// them only after its own clean-up.
class TransferHandle {
 public:
  // Empty when the library is not loaded or cannot make a handle.
  explicit TransferHandle(const TransferLibrary& library);
  ~TransferHandle();
  TransferHandle(const TransferHandle&) = delete;
  TransferHandle& operator=(const TransferHandle&) = delete;

  explicit operator bool() const { return easy_ != nullptr && multi_ != nullptr; }
  CURL* get() const { return easy_; }
  const TransferLibrary& Library() const { return library_; }

  // A header list that lives as long as the handle, for CURLOPT_HTTPHEADER;
  // null when the library is out of memory.
  curl_slist* HeaderList(const std::vector<std::string>& lines);

  // Runs the transfer set up on get() to its end. A cancel through progress
  // ends it at once with CURLE_ABORTED_BY_CALLBACK.
  CURLcode Run(WorkProgress* progress);

 private:
  const TransferLibrary& library_;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  std::vector<curl_slist*> headerLists_;
};
