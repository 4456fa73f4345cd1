#pragma once

#include <QString>
#include <QStringView>

// A text as one line of the scan journal: a backslash becomes "\\", CR "\r",
// LF "\n", every other control character but TAB (and the C1 controls,
// which some editors take for line ends) "\xHH", and a "#" at the start
// "\#". So no text can end a line, begin a block's header or closing line,
// or pass for a line of facts, whatever bytes a scanner stored.
QString EscapedJournalText(QStringView text);

// The text an escaped line stands for. A line cut off in the middle of an
// escape ends before it; a backslash that begins no escape stays.
QString UnescapedJournalText(QStringView line);
