/*
 * Limits the process's DLL search to the program folder and System32.
 */
#include <windows.h>

#include "LibrarySearch.h"

void RestrictLibrarySearch() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
