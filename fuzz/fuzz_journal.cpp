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
#include "records/CCodaStore.h"
#include "records/Clock.h"
#include "records/DiarioCoda.h"
#include "records/Prompter.h"
#include "records/ScritturaCode.h"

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
    const DiarioCoda::Lettura l = DiarioCoda::leggiBytes(bytes);
    require(l.lunghezzaValida <= bytes.size());
    require(!l.valido || l.inizio.tipo == DiarioCoda::Inizio);
    std::vector<DiarioCoda::Voce> whole;
    for (DiarioCoda::Voce v : l.voci) {
        if (v.danneggiata || v.tipo == DiarioCoda::Inizio)
            continue;
        v.seq = 1;
        const QByteArray once = DiarioCoda::codifica(v);
        const DiarioCoda::Lettura again =
            DiarioCoda::leggiBytes(DiarioCoda::codifica(DiarioCoda::Voce{}) + once);
        require(again.valido && again.voci.size() == 1 && !again.danneggiato());
        require(DiarioCoda::codifica(again.voci.front()) == once);
        whole.push_back(v);
    }

    // Folded into two files it names, in this folder.
    const int pendingCount = data[0] & 7, sentCount = (data[0] >> 3) & 7;
    const QByteArray pending = scritturaCode::serializza(lista(pendingCount, CSMS::InAttesa));
    const QByteArray sent = scritturaCode::serializza(lista(sentCount, CSMS::Spedito));
    write(dir.filePath(CCodaStore::kFilePending), pending);
    write(dir.filePath(CCodaStore::kFileSent), sent);
    DiarioCoda::Voce inizio;
    inizio.tipo = DiarioCoda::Inizio;
    inizio.identita = DiarioCoda::Identita::di(dir.path());
    inizio.idPending = {DiarioCoda::Intervallo{0, quint64(pendingCount)}};
    inizio.idSent = {DiarioCoda::Intervallo{quint64(pendingCount), quint64(sentCount)}};
    inizio.pending = DiarioCoda::impronta(pending);
    inizio.sent = DiarioCoda::impronta(sent);
    QByteArray journal = DiarioCoda::codifica(inizio);
    quint32 seq = 0;
    for (DiarioCoda::Voce& v : whole) {
        v.seq = ++seq;
        journal += DiarioCoda::codifica(v);
    }
    write(dir.filePath(DiarioCoda::kNomeFile), journal);

    Silent prompter;
    CCodaStore store(dir.path());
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
