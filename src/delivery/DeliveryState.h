#pragma once

#include "records/CListaSMS.h"
#include "records/QuietHours.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class CProvider;
class CSMS;

// When a due message may really go: after the user's quiet hours, after a gateway's limits lift,
// after the pause before a new try. Times are the files' 32-bit seconds; local time is the system's.

// The pause before try number `tentativo` + 1 after `tentativo` failed ones: base seconds, doubled
// each time, never more than 30 minutes.
qint32 pausaRiprova(int tentativo, qint32 base);
inline constexpr qint32 kPausaRiprovaMassima = 30 * 60;
// The base pause: BREVOMATRIX_RETRY_PAUSE (whole seconds, at least 1) when set, else 30.
qint32 pausaBaseRiprova();
inline constexpr const char* kPausaRiprovaAmbiente = "BREVOMATRIX_RETRY_PAUSE";

// What delivery keeps between runs, beside the queue files: the parts each gateway took today (for
// its limits: a restart must not give a gateway a fresh day) and the tries of messages waiting to
// be tried again. Read at the start of each run, written after each change: the program and the
// command-line tool take turns on the folder.
class DeliveryState
{
public:
    static inline const QString kNomeFile = QStringLiteral("statoInvii.json");

    explicit DeliveryState(const QString& cartellaDati = QString());

    // A missing file is an empty state; an unreadable or damaged one too, with the reason.
    bool carica(QString* errore = nullptr);
    bool salva(QString* errore = nullptr) const;

    // One part went through that gateway at t.
    void parteSpedita(const QByteArray& provider, qint32 t);
    // The first moment from now on at which the gateway may take one more part, and why it must
    // wait (empty when it need not).
    qint32 liberoDa(const CProvider& provider, qint32 now, QString* motivo = nullptr) const;
    int partiOggi(const QByteArray& provider, qint32 now) const;

    struct Riprova
    {
        int falliti = 0;     // tries that failed in transport so far
        qint32 prossimo = 0; // not before this
    };
    Riprova riprova(const CSMS& m) const;
    void impostaRiprova(const CSMS& m, Riprova r);
    // False when it had none (nothing changed).
    bool dimentica(const CSMS& m);
    // Forgets the tries of messages no longer pending and the parts of earlier days.
    void pota(const CListaSMS& pending, qint32 now);

    // A message's name in the file: its fields as queued, so a change of its state does not
    // lose its tries.
    static QByteArray chiave(const CSMS& m);

    // The moment a due message may go, and why it waits (empty: it goes at orario).
    struct Attesa
    {
        enum Perche
        {
            Nessuna,
            Silenzio,
            Limite,
            Riprova,
        };
        qint32 orario = 0;
        QString motivo;
        Perche perche = Nessuna;
    };
    Attesa orarioEffettivo(const CSMS& m, const CProvider* provider, const QuietHours& silenzio,
                           qint32 now) const;

private:
    QString m_path;
    QHash<QByteArray, QList<qint32>> m_parti; // by provider, in time order
    QHash<QByteArray, Riprova> m_riprove;
};
