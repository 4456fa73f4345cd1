/*
 * Loads the library file and fills a table of function pointers, all or nothing. LoadCurl looks
 * the names up one after another through Find, and a single missing one leaves the result without
 * functions but with a reason.
 */
#include "CurlFunctions.h"

#include "TransferLibraryFile.h"

namespace {

// Function is deduced from the field passed in, and the found address is cast to that type. The
// compiler therefore cannot notice a name paired with the wrong field.
template <typename Function>
bool Find(void* library, const char* name, Function& function, std::string& failure) {
  function = reinterpret_cast<Function>(transfer_library_file::Find(library, name));
  if (function == nullptr) {
    failure = std::string(name) + " fehlt";
  }
  return function != nullptr;
}

}  // namespace

CurlLoad LoadCurl(const char* file) {
  CurlLoad load;
  void* library = transfer_library_file::Load(file, load.failure);
  if (library == nullptr) {
    return load;
  }
  CurlFunctions f;
  std::string& failure = load.failure;
  // The && chain stops at the first missing name, so failure names that one: without
  // curl_multi_poll it reads "curl_multi_poll fehlt".
  const bool complete =
      Find(library, "curl_global_init", f.globalInit, failure) &&
      Find(library, "curl_global_cleanup", f.globalCleanup, failure) &&
      Find(library, "curl_easy_init", f.easyInit, failure) &&
      Find(library, "curl_easy_cleanup", f.easyCleanup, failure) &&
      Find(library, "curl_easy_setopt", f.easySetopt, failure) &&
      Find(library, "curl_easy_getinfo", f.easyGetinfo, failure) &&
      Find(library, "curl_easy_strerror", f.easyStrerror, failure) &&
      Find(library, "curl_slist_append", f.slistAppend, failure) &&
      Find(library, "curl_slist_free_all", f.slistFreeAll, failure) &&
      Find(library, "curl_multi_init", f.multiInit, failure) &&
      Find(library, "curl_multi_cleanup", f.multiCleanup, failure) &&
      Find(library, "curl_multi_add_handle", f.multiAddHandle, failure) &&
      Find(library, "curl_multi_remove_handle", f.multiRemoveHandle, failure) &&
      Find(library, "curl_multi_perform", f.multiPerform, failure) &&
      Find(library, "curl_multi_poll", f.multiPoll, failure) &&
      Find(library, "curl_multi_wakeup", f.multiWakeup, failure) &&
      Find(library, "curl_multi_info_read", f.multiInfoRead, failure) &&
      Find(library, "curl_url", f.url, failure) && Find(library, "curl_url_cleanup", f.urlCleanup, failure) &&
      Find(library, "curl_url_set", f.urlSet, failure) && Find(library, "curl_url_get", f.urlGet, failure) &&
      Find(library, "curl_free", f.free, failure);
  // A partly filled table stays local, so callers that see functions set can call each pointer
  // without a null check.
  if (complete) {
    load.functions = f;
  }
  return load;
}
