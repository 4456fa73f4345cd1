#pragma once

// The application: runs the main window and ends the program when it closes.
class CKVR7100_DEMOApp {
 public:
  // Runs the main window to its end. Returns false: the program ends after it.
  bool InitInstance();
};
