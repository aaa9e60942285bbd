#include "records/CCodaStore.h"

#include "records/CRubrica.h"
#include "records/Clock.h"
#include "records/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kErrore = QStringLiteral("Errore");
}

CCodaStore::CCodaStore(const QString& cartellaDati, QObject* parent)
    : QObject(parent), m_cartellaDati(cartellaDati)
{
}

QString CCodaStore::pendingPath() const
{
    return QDir(m_cartellaDati).filePath(kFilePending);
}

QString CCodaStore::sentPath() const
{
    return QDir(m_cartellaDati).filePath(kFileSent);
}

ArchiveResult<void> CCodaStore::leggiFile(const QString& path, CListaSMS& lista, bool* exists)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (exists)
        *exists = opened;
    if (!opened)
        return {}; // a file that cannot be opened is an empty list
    ArchiveReader in(file);
    return lista.Serialize(in);
}

CCodaStore::Caricamento CCodaStore::CaricaCode(Prompter& prompter, bool keepCopies)
{
    std::lock_guard lock(m_mutex);
    Caricamento esito;

    const auto report = [&](const QString& path, ArchiveError error, QString& copy) {
        QString text = archiveErrorText(error, QFileInfo(path).fileName());
        if (!keepCopies) {
            prompter.ask(text, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
            return;
        }
        copy = keepDamagedCopy(path);
        text +=
            copy.isEmpty()
                ? QStringLiteral("\nSono stati caricati i messaggi letti prima del danno; non è stato "
                                 "possibile conservare una copia del file danneggiato.")
                : QStringLiteral("\nSono stati caricati i messaggi letti prima del danno; il file originale "
                                 "è stato conservato come %1.")
                      .arg(QFileInfo(copy).fileName());
        prompter.ask(text, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
    };

    if (auto r = leggiFile(pendingPath(), listaInAttesa); !r) {
        esito.pendingDamaged = true;
        report(pendingPath(), r.error(), esito.copiaPending);
    }
    for (CSMS& m : listaInAttesa) {
        // A run interrupted by the end of the program left its message in delivery.
        if (m.stato == CSMS::InInvio) {
            m.stato = CSMS::InAttesa;
            ++esito.riattivati;
        }
    }

    if (auto r = leggiFile(sentPath(), listaSpediti); !r) {
        esito.sentDamaged = true;
        report(sentPath(), r.error(), esito.copiaSent);
    }
    for (CSMS& m : listaSpediti) {
        if (m.stato != CSMS::Spedito) {
            m.stato = CSMS::Spedito;
            ++esito.riparati;
            prompter.ask(QStringLiteral("?!?!?! Qualcuno mastrussa gli archivi!!!!"), kAppTitle,
                         Prompter::Icon::Warning, Prompter::Buttons::Ok);
        }
    }
    return esito;
}

bool CCodaStore::salvaFile(const CListaSMS& lista, const QString& path, const QString& cannotCreate,
                           Prompter& prompter)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        prompter.ask(cannotCreate, kErrore, Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return false;
    }
    bool ok;
    {
        ArchiveWriter out(file);
        lista.Serialize(out);
        ok = out.flush().has_value();
    }
    ok = file.commit() && ok;
    if (!ok)
        prompter.ask(archiveErrorText(ArchiveError::WriteFailed, QFileInfo(path).fileName()), kErrore,
                     Prompter::Icon::Stop, Prompter::Buttons::Ok);
    return ok;
}

bool CCodaStore::SalvaCode(Prompter& prompter)
{
    bool ok;
    {
        std::lock_guard lock(m_mutex);
        ok = salvaFile(listaInAttesa, pendingPath(),
                       QStringLiteral("Impossibile salvare i messaggi in attesa"), prompter);
        ok = salvaFile(listaSpediti, sentPath(), QStringLiteral("Impossibile salvare i messaggi già inviati"),
                       prompter) &&
             ok;
    }
    Q_EMIT codeSalvate();
    return ok;
}

bool CCodaStore::AggiungiMessaggio(CSMS& messaggio)
{
    Nodo nodo;
    {
        std::lock_guard lock(m_mutex);
        messaggio.stato = CSMS::InAttesa;
        auto it = listaInAttesa.end();
        while (it != listaInAttesa.begin()) {
            auto prev = std::prev(it);
            if (prev->orario <= messaggio.orario)
                break;
            it = prev;
        }
        nodo = listaInAttesa.insert(it, messaggio);
        Q_EMIT messaggioAggiunto(nodo);
    }
    Q_EMIT ripianifica();
    return true;
}

void CCodaStore::SpostaInSpediti(std::optional<Nodo> nodo, Prompter& prompter)
{
    if (!nodo) {
        prompter.ask(QStringLiteral("Messaggio inviato, ma errore nella visualizzazione del messaggio"),
                     kAppTitle, Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return;
    }
    std::lock_guard lock(m_mutex);
    CSMS copia = **nodo;
    Q_EMIT messaggioInRimozione(*nodo);
    listaInAttesa.erase(*nodo);
    copia.stato = CSMS::Spedito;
    copia.orario = Clock::current().now();
    listaSpediti.push_back(std::move(copia));
    Q_EMIT messaggioSpedito(std::prev(listaSpediti.end()));
}

bool CCodaStore::Rimuovi(CListaSMS& lista, Nodo nodo)
{
    std::lock_guard lock(m_mutex);
    if (&lista == &listaInAttesa && nodo->stato == CSMS::InInvio)
        return false;
    Q_EMIT messaggioInRimozione(nodo);
    lista.erase(nodo);
    return true;
}
