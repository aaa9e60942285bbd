#pragma once

#include <QByteArray>
#include <QString>

// Texts live as Windows-1252 byte strings in the core; they turn into QString only at a window or at
// the command line. These functions are the only crossing.
namespace codec {

QString fromWin1252(QByteArrayView bytes);
// The same text appended to out as UTF-8 bytes, for output of many lines without a QString each.
void appendUtf8(QByteArray& out, QByteArrayView win1252);

// A character that Windows-1252 cannot hold becomes '?' (one per code point, surrogate pairs
// included); *lossy, when given, tells whether that happened.
QByteArray toWin1252(QStringView text, bool* lossy = nullptr);

} // namespace codec
