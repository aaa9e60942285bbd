#pragma once

#include <QByteArray>
#include <QString>

#include <span>

class CListaSMS;
class CSMS;

// The texts of queued messages that Windows-1252 cannot hold whole, beside the queue files
// ("codaSMS.utf8"): the records keep their Windows-1252 form, with "?" where a character could not
// go, and this file the characters. An older program never reads it and reads the queue as ever.
//
// A text is found again by the message it belongs to: a key of the fields a message never changes
// while it waits or after it is sent (provider, recipient, subject, text), and it is taken only
// while its Windows-1252 form is still the record's text. A message changed by a program that knew
// only the record is therefore that record, never a stale text. Messages alike in every keyed field
// take their texts in list order.
//
// The file is written whole through fileSicuro, at every message queued with such a text and at
// every rewrite of the queue files, before them: at any moment it holds every text the files and the
// journal name.
namespace extendedTexts {

inline const QString kNomeFile = QStringLiteral("codaSMS.utf8");

QByteArray chiave(const CSMS& m);
// The file form of the texts of these lists (an empty file form when none has one).
QByteArray serializza(std::span<const CListaSMS* const> liste);
// The same of these messages, in the lists' order: those with no such text may be left out.
QByteArray serializza(std::span<const CSMS* const> messaggi);
// Gives each message of the lists its text from the file's bytes; unreadable bytes give none.
void applica(QByteArrayView bytes, std::span<CListaSMS* const> liste);

} // namespace extendedTexts
