#pragma once

#include <QByteArray>
#include <QString>

// Texts live as Windows-1252 byte strings in the core; they turn into QString only at a window or at
// the command line. These two functions are the only crossing.
namespace codec {

QString fromWin1252(QByteArrayView bytes);

// A character that Windows-1252 cannot hold becomes '?' (one per code point, surrogate pairs
// included); *lossy, when given, tells whether that happened.
QByteArray toWin1252(QStringView text, bool* lossy = nullptr);

} // namespace codec
