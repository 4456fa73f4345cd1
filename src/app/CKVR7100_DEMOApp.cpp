#include "CKVR7100_DEMOApp.h"

#include "CKVR7100_DEMODlg.h"
#include "Vtx5ScannerLibrary.h"

bool CKVR7100_DEMOApp::InitInstance() {
  Vtx5ScannerLibrary scannerLibrary;
  CKVR7100_DEMODlg dialog(DialogServices{.scannerLibrary = &scannerLibrary});
  dialog.DoModal();
  return false;
}
