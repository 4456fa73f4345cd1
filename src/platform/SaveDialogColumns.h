#pragma once

class QFileDialog;

// Widens the columns of the save dialog's detail view to their headings and
// to the widest texts the dialog lists (folders and text files, sizes, dates
// in the system's format), and lets the side bar show its places whole. The
// dialog then opens at least wide enough for all of them. Asks nothing of a
// dialog without Qt's own widgets (a native dialog).
void MakeColumnsReadable(QFileDialog& dialog);
