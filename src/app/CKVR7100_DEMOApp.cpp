#include "CKVR7100_DEMOApp.h"

#include "CKVR7100_DEMODlg.h"
#include "GermanToolkitTexts.h"
#include "Vtx5ScannerLibrary.h"

bool CKVR7100_DEMOApp::InitInstance() {
  const GermanToolkitTexts toolkitTexts;
  Vtx5ScannerLibrary scannerLibrary;
  DialogServices services;
  services.scannerLibrary = &scannerLibrary;
  CKVR7100_DEMODlg dialog(services);
  dialog.DoModal();
  return false;
}
