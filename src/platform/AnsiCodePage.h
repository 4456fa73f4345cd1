#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The thread's ANSI code page on Windows. On Linux Windows-1252 stands in for
// it: a fixed table, the same on every machine whatever its locale.
namespace ansi {

// Characters outside the code page become their closest equivalent (the
// base letter of an accented one) or, failing that, "?".
QByteArray FromUnicode(const QString& text);

// Each byte becomes its character; the text ends at the first NUL byte.
QString ToUnicode(QByteArrayView bytes);

}  // namespace ansi
