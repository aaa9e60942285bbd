#pragma once

#include <QByteArray>
#include <QString>

#include <span>

class CListaSMS;
class CSMS;

// The queue files as they are rewritten while the program runs, after every change: whole, under a
// temporary name in the same folder, then renamed over the old file, so that a kill at any moment
// leaves either the old or the new file and never a half one.
//
// These writes skip the flush to the disk that the write at exit makes: a kill cannot lose what
// the system already holds, and a flush per delivered message would cost more than the delivery.
namespace scritturaCode {

// The file form of a list, with the records of inPiu after its own.
QByteArray serializza(const CListaSMS& lista, std::span<const CSMS> inPiu = {});
// The file form of records without the count, appended to out.
void accodaRecord(QByteArray& out, const CSMS& m);
// A whole file from its record count and the records' bytes.
QByteArray conConteggio(quint32 n, QByteArrayView records);
// Keeps the permissions of the file it replaces (0644 for a new one, less what the umask takes).
// The error is the system's sentence.
bool scrivi(const QString& path, const QByteArray& bytes, QString* errore = nullptr);

} // namespace scritturaCode
