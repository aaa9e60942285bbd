#pragma once

#include <QByteArray>
#include <QString>

#include <span>

class CListaSMS;
class CSMS;

// The file forms of the queue lists as they are rewritten while the program runs, after every
// change (through checkedFile::scrivi, so a kill at any moment leaves either the old or the new file).
//
// These writes skip the flush to the disk that the write at exit makes: a kill cannot lose what
// the system already holds, and a flush per delivered message would cost more than the delivery.
namespace queueWriter {

// The file form of a list, with the records of inPiu after its own.
QByteArray serializza(const CListaSMS& lista, std::span<const CSMS> inPiu = {});
// The file form of records without the count, appended to out.
void accodaRecord(QByteArray& out, const CSMS& m);
// A whole file from its record count and the records' bytes.
QByteArray conConteggio(quint32 n, QByteArrayView records);
} // namespace queueWriter
