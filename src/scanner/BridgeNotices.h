#pragma once

#include <BridgeProtocol.h>
#include <UserPrompts.h>

#include <QString>
#include <optional>

// The boxes of the incidents of a scanner library in a process of its own,
// and its line in the activity log. operation is nullopt for the start of
// the bridge.
using BridgeStep = std::optional<bridge_protocol::Operation>;

// A call past its deadline.
Prompt LibraryHangsNotice(BridgeStep step, int seconds);
// A call that the user's cancel ended.
Prompt LibraryCancelledNotice(BridgeStep step);
// The bridge ended during a call; ending names how ("Signal 11, SIGSEGV").
Prompt LibraryCrashedNotice(BridgeStep step, const QString& ending);
// A bridge that once ran cannot be started again.
Prompt LibraryNotRestartedNotice(const QString& reason);

// "Scanner-Bibliothek: 32 Bit, stdcall", "Scanner-Bibliothek: 64 Bit".
QString LibraryLogLine(int bits, bridge_protocol::Convention convention);
