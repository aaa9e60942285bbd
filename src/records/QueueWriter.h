#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <span>

class CListaSMS;
class CSMS;

// The file forms of the queue lists as they are rewritten while the program runs, after every
// change (through checkedFile::scrivi, so a kill at any moment leaves either the old or the new file).
//
// These writes skip the flush to the disk that the write at exit makes: a kill cannot lose what
// the system already holds, and a flush per delivered message would cost more than the delivery.
namespace queueWriter {

// The file form of a list, with the records of inPiu after its own. visita, when given, sees each
// record of lista as it is written: a caller that needs something of every message takes it in the
// same walk of the list, which at a large queue costs more than the writing.
QByteArray serializza(const CListaSMS& lista, std::span<const CSMS> inPiu = {},
                      const std::function<void(const CSMS&)>& visita = {});
// The same into the memory of blocco, an earlier result of this that nothing else shares: a large
// queue's bytes then cost no fresh pages of memory, which the system would fill with zeros first.
QByteArray serializza(QByteArray&& blocco, const CListaSMS& lista,
                      const std::function<void(const CSMS&)>& visita);
// The file form of records without the count, appended to out.
void accodaRecord(QByteArray& out, const CSMS& m);
// A whole file from its record count and the records' bytes.
QByteArray conConteggio(quint32 n, QByteArrayView records);
} // namespace queueWriter
