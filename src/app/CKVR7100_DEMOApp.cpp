/*
 * Loads the scanner library, lends it to the main window and runs that window; locals die in
 * reverse order, so the loaded library outlives the dialog using it.
 */
#include "CKVR7100_DEMOApp.h"

#include "CKVR7100_DEMODlg.h"
#include "GermanToolkitTexts.h"
#include "ProgramFolder.h"
#include "ScannerLibraryLoader.h"

bool CKVR7100_DEMOApp::InitInstance() {
  const GermanToolkitTexts toolkitTexts;
  const LoadedScannerLibrary scanner = LoadScannerLibrary(ProgramFolder());
  DialogServices services;
  services.scannerLibrary = scanner.library.get();
  services.scannerLibraryWatch = scanner.watch;
  services.scannerLibraryNotice = scanner.notice;
  CKVR7100_DEMODlg dialog(services);
  dialog.DoModal();
  return false;
}
