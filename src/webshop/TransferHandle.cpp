#include "TransferHandle.h"

#include <WorkProgress.h>

#include <optional>

namespace {

// The longest wait without news from the network, as in curl_easy_perform:
// each call into the library applies its time rules and calls the progress
// function.
constexpr int kLongestWaitMilliseconds = 1000;

// While it is set, a cancel wakes the wait on the multi handle.
class CancelWakeup {
 public:
  CancelWakeup(WorkProgress* progress, const CurlFunctions& curl, CURLM* multi) : progress_(progress) {
    if (progress_ != nullptr) {
      progress_->SetCancelWakeup([&curl, multi] { curl.multiWakeup(multi); });
    }
  }
  ~CancelWakeup() {
    if (progress_ != nullptr) {
      progress_->SetCancelWakeup({});
    }
  }
  CancelWakeup(const CancelWakeup&) = delete;
  CancelWakeup& operator=(const CancelWakeup&) = delete;

 private:
  WorkProgress* const progress_;
};

CURLcode FailedRun(CURLMcode code) {
  return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
}

// The result of the transfer on easy once the library has ended it.
std::optional<CURLcode> Finished(const CurlFunctions& curl, CURLM* multi, CURL* easy) {
  std::optional<CURLcode> result;
  int queued = 0;
  while (const CURLMsg* message = curl.multiInfoRead(multi, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
      result = message->data.result;
    }
  }
  return result;
}

// Lets the library work, then waits for the network, the next of its time
// rules or the user's cancel, until the transfer has ended.
CURLcode Drive(const CurlFunctions& curl, CURLM* multi, CURL* easy, WorkProgress* progress) {
  const CancelWakeup wakeup(progress, curl, multi);
  for (;;) {
    if (progress != nullptr && progress->CancelRequested()) {
      return CURLE_ABORTED_BY_CALLBACK;
    }
    int running = 0;
    if (const CURLMcode performed = curl.multiPerform(multi, &running); performed != CURLM_OK) {
      return FailedRun(performed);
    }
    if (const std::optional<CURLcode> result = Finished(curl, multi, easy)) {
      return *result;
    }
    if (const CURLMcode polled = curl.multiPoll(multi, nullptr, 0, kLongestWaitMilliseconds, nullptr);
        polled != CURLM_OK) {
      return FailedRun(polled);
    }
  }
}

}  // namespace

TransferHandle::TransferHandle(const TransferLibrary& library) : library_(library) {
  if (library_) {
    easy_ = library_.Functions().easyInit();
    multi_ = library_.Functions().multiInit();
  }
}

TransferHandle::~TransferHandle() {
  if (!library_) {
    return;
  }
  const CurlFunctions& curl = library_.Functions();
  curl.easyCleanup(easy_);
  curl.multiCleanup(multi_);
  for (curl_slist* list : headerLists_) {
    curl.slistFreeAll(list);
  }
}

curl_slist* TransferHandle::HeaderList(const std::vector<std::string>& lines) {
  const CurlFunctions& curl = library_.Functions();
  curl_slist* list = nullptr;
  for (const std::string& line : lines) {
    curl_slist* longer = curl.slistAppend(list, line.c_str());
    if (longer == nullptr) {
      curl.slistFreeAll(list);
      return nullptr;
    }
    list = longer;
  }
  headerLists_.push_back(list);
  return list;
}

CURLcode TransferHandle::Run(WorkProgress* progress) {
  const CurlFunctions& curl = library_.Functions();
  if (const CURLMcode added = curl.multiAddHandle(multi_, easy_); added != CURLM_OK) {
    return FailedRun(added);
  }
  const CURLcode result = Drive(curl, multi_, easy_, progress);
  // Taking the handle off ends a transfer that is still under way.
  curl.multiRemoveHandle(multi_, easy_);
  return result;
}
