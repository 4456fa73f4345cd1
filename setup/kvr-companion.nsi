# The setup program of the Windows program, made by scripts/package-windows,
# which defines:
#   KVR_VERSION        the program's version, e.g. 1.0.0
#   KVR_OUTFILE        the setup program to write
#   KVR_ICON           the program's icon
#   KVR_FILES          an include file: SetOutPath and File for every file of
#                      the program folder
#   KVR_REMOVALS       an include file: Delete and RMDir for the same files
#   KVR_HELPER         kvr-settings-folder.exe, run once during installation
#   KVR_SIZE_KB        the program folder's size in KiB
#   KVR_LIBRARY        maker, demo or none: which VTX5.dll the setup carries

Unicode true
# The program is 64-bit, so is its setup: it runs where the program runs.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh

!define KVR_NAME "KVR Companion"
!define KVR_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KVR Companion"
!define KVR_UNINSTALLER "uninstall.exe"

Name "${KVR_NAME}"
OutFile "${KVR_OUTFILE}"
InstallDir "$PROGRAMFILES64\${KVR_NAME}"
# An update goes where the installed version is.
InstallDirRegKey HKLM "${KVR_UNINSTALL_KEY}" "InstallLocation"
BrandingText "${KVR_NAME} ${KVR_VERSION}"

!define MUI_ICON "${KVR_ICON}"
!define MUI_UNICON "${KVR_ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_LARGE
!if "${KVR_LIBRARY}" == "maker"
  !define MUI_FINISHPAGE_TEXT "${KVR_NAME} wurde auf Ihrem Computer installiert, mit der Scanner-Bibliothek VTX5.dll des Herstellers.$\r$\n$\r$\nKlicken Sie auf Fertigstellen, um den Installationsassistenten zu schließen."
!else if "${KVR_LIBRARY}" == "demo"
  !define MUI_FINISHPAGE_TEXT "${KVR_NAME} wurde auf Ihrem Computer installiert.$\r$\n$\r$\nDies ist eine Demo-Installation: Ihre VTX5.dll spricht mit dem Scanner-Simulator, nicht mit einem echten KVR-7100. Für den Scanner gehört die Datei VTX5.dll des Scanner-Herstellers in den Programmordner$\r$\n$INSTDIR$\r$\n$\r$\nKlicken Sie auf Fertigstellen, um den Installationsassistenten zu schließen."
!else if "${KVR_LIBRARY}" == "none"
  !define MUI_FINISHPAGE_TEXT "${KVR_NAME} wurde auf Ihrem Computer installiert.$\r$\n$\r$\nFür den Scanner fehlt noch die Datei VTX5.dll des Scanner-Herstellers. Legen Sie sie in den Programmordner$\r$\n$INSTDIR$\r$\nBis dahin arbeitet das Programm ohne Scanner.$\r$\n$\r$\nKlicken Sie auf Fertigstellen, um den Installationsassistenten zu schließen."
!else
  !error "KVR_LIBRARY must be maker, demo or none"
!endif
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_TEXT "${KVR_NAME} wurde von Ihrem Computer entfernt.$\r$\n$\r$\nErhalten bleiben die Einstellungen und das Scan-Journal (die Barcodes jeder Löschung des Scanners) in$\r$\n$APPDATA\veldmark\KVR Companion Application,$\r$\nin jedem Benutzerkonto dessen Ordner AppData\Local\veldmark\KVR Companion Application sowie gespeicherte Barcode-Dateien. Wer sie nicht mehr braucht, löscht sie von Hand."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "German"

VIProductVersion "${KVR_VERSION}.0"
VIFileVersion "${KVR_VERSION}.0"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "${KVR_NAME}"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "veldmark"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "© veldmark"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "${KVR_NAME} einrichten"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${KVR_VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${KVR_VERSION}"

# For all accounts: the Start menu entry and the common application-data
# folder ($APPDATA) are the machine's, not the installing administrator's.
Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "${KVR_NAME}"
  SectionIn RO
  !include "${KVR_FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${KVR_UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${KVR_NAME}.lnk" "$INSTDIR\kvr-companion.exe" "" "$INSTDIR\kvr-companion.exe" 0

  WriteRegStr HKLM "${KVR_UNINSTALL_KEY}" "DisplayName" "${KVR_NAME}"
  WriteRegStr HKLM "${KVR_UNINSTALL_KEY}" "DisplayVersion" "${KVR_VERSION}"
  WriteRegStr HKLM "${KVR_UNINSTALL_KEY}" "Publisher" "veldmark"
  WriteRegStr HKLM "${KVR_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kvr-companion.exe,0"
  WriteRegStr HKLM "${KVR_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KVR_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${KVR_UNINSTALLER}"'
  WriteRegStr HKLM "${KVR_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${KVR_UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${KVR_UNINSTALL_KEY}" "EstimatedSize" ${KVR_SIZE_KB}
  WriteRegDWORD HKLM "${KVR_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KVR_UNINSTALL_KEY}" "NoRepair" 1

  # The settings folder, made and opened to all local users by the same
  # steps as the program's first start, so that any account's first start
  # finds it ready.
  InitPluginsDir
  File "/oname=$PLUGINSDIR\kvr-settings-folder.exe" "${KVR_HELPER}"
  ExecWait '"$PLUGINSDIR\kvr-settings-folder.exe"' $0
  ${If} $0 != 0
    MessageBox MB_ICONEXCLAMATION|MB_OK "Der Ordner für die gemeinsamen Einstellungen$\r$\n$APPDATA\veldmark\KVR Companion Application$\r$\nließ sich nicht anlegen. Das Programm versucht es bei seinem ersten Start erneut." /SD IDOK
  ${EndIf}
SectionEnd

# Only what the setup put there, and the maker's library and the dealer's
# defaults, which belong to the program folder even when placed by hand.
# Whatever else a user left in the program folder keeps it in place.
Section "Uninstall"
  !include "${KVR_REMOVALS}"
  Delete "$INSTDIR\VTX5.dll"
  Delete "$INSTDIR\installation.ini"
  Delete "$INSTDIR\${KVR_UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${KVR_NAME}.lnk"
  DeleteRegKey HKLM "${KVR_UNINSTALL_KEY}"
SectionEnd
