#pragma once

#include <BridgeProtocol.h>
#include <UserPrompts.h>

#include "BridgeProcess.h"

// The boxes of a scanner library that cannot be used at all, worded for this
// system: they name its files. The window then goes on without a scanner.
// Defined beside LoadScannerLibrary, which finds those files.

// The bridge could not load the library or found operations missing in it.
Prompt RefusedLibraryNotice(const BridgeFiles& files, const bridge_protocol::Hello& hello);
// The bridge did not start, or ended or stayed silent before its first answer.
Prompt UnstartedBridgeNotice(const BridgeFiles& files, const QString& reason);
