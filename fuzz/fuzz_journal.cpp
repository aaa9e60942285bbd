// The queue's journal comes back from a disk that may have cut or garbled it, or from a program
// killed in the middle of a write. Reading it must end without a crash, take only whole records
// (each reads back as it is written again; a damaged one is only named), and folding whatever the
// whole records say into the lists
// must keep the lists sound: any number may be named, removed twice, placed before a message that
// is gone, or delivered from the wrong list.
//
// The input is a journal; its first record is replaced by one that names two queue files this
// target writes (the first byte picks how many messages each holds) and its folder, and its whole
// records are numbered again in order, so that they are really applied and not refused for naming
// other files.
#include "records/Clock.h"
#include "records/Prompter.h"
#include "records/QueueJournal.h"
#include "records/QueueStore.h"
#include "records/QueueWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

class Silent : public Prompter
{
public:
    Answer ask(const QString&, const QString&, Icon, Buttons) override { return Answer::Ok; }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
};

CListaSMS lista(int n, quint8 stato)
{
    CListaSMS l;
    for (int i = 0; i < n; ++i) {
        CSMS m;
        m.orario = i;
        m.stato = stato;
        m.testo = "m" + QByteArray::number(i);
        l.push_back(m);
    }
    return l;
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    require(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(f.write(bytes) == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const FixedClock clock(946684800);
    static const ScopedClock installed(clock);
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // Whole records only, and each one the same once written again; a damaged one only named.
    const QueueJournal::Lettura l = QueueJournal::leggiBytes(bytes);
    require(l.lunghezzaValida <= bytes.size());
    require(!l.valido || l.inizio.tipo == QueueJournal::Inizio);
    std::vector<QueueJournal::Voce> whole;
    for (QueueJournal::Voce v : l.voci) {
        if (v.danneggiata || v.tipo == QueueJournal::Inizio)
            continue;
        v.seq = 1;
        const QByteArray once = QueueJournal::codifica(v);
        const QueueJournal::Lettura again =
            QueueJournal::leggiBytes(QueueJournal::codifica(QueueJournal::Voce{}) + once);
        require(again.valido && again.voci.size() == 1 && !again.danneggiato());
        require(QueueJournal::codifica(again.voci.front()) == once);
        whole.push_back(v);
    }

    // Folded into two files it names, in this folder.
    const int pendingCount = data[0] & 7, sentCount = (data[0] >> 3) & 7;
    const QByteArray pending = queueWriter::serializza(lista(pendingCount, CSMS::InAttesa));
    const QByteArray sent = queueWriter::serializza(lista(sentCount, CSMS::Spedito));
    write(dir.filePath(QueueStore::kFilePending), pending);
    write(dir.filePath(QueueStore::kFileSent), sent);
    QueueJournal::Voce inizio;
    inizio.tipo = QueueJournal::Inizio;
    inizio.identita = QueueJournal::Identita::di(dir.path());
    inizio.idPending = {QueueJournal::Intervallo{0, quint64(pendingCount)}};
    inizio.idSent = {QueueJournal::Intervallo{quint64(pendingCount), quint64(sentCount)}};
    inizio.pending = QueueJournal::impronta(pending);
    inizio.sent = QueueJournal::impronta(sent);
    QByteArray journal = QueueJournal::codifica(inizio);
    quint32 seq = 0;
    for (QueueJournal::Voce& v : whole) {
        v.seq = ++seq;
        journal += QueueJournal::codifica(v);
    }
    write(dir.filePath(QueueJournal::kNomeFile), journal);

    Silent prompter;
    QueueStore store(dir.path());
    const auto loaded = store.CaricaCode(prompter, false);
    require(!loaded.damaged());
    const size_t records = whole.size();
    require(store.listaInAttesa.size() <= size_t(pendingCount) + records);
    require(store.listaSpediti.size() <= size_t(sentCount) + records);
    for (const CSMS& m : store.listaSpediti)
        require(m.stato == CSMS::Spedito);
    if (!store.listaInAttesa.empty())
        (void)store.partiConsegnate(store.listaInAttesa.begin());
    return 0;
}
