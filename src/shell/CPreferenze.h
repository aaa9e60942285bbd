#pragma once

#include "records/CSMS.h"
#include "records/Cellulare.h"
#include "records/QuietHours.h"

#include <QByteArray>

class Prompter;
class Registry;

// The desktop bar's four options, handed to the bar as one record.
struct CStripOpz
{
    qint32 StripVisibile = 1;
    qint32 StripNascondiAuto = 0;
    qint32 StripBordo = 1; // 1 top, 3 bottom
    qint32 StripPrimoPiano = 1;

    friend bool operator==(const CStripOpz&, const CStripOpz&) = default;
};

// What the program remembers about its user between runs: the sender, the option flags, the
// desktop bar, the template every new message is copied from, and two counters. Kept under one
// registry key; written only when the caller says so.
class CPreferenze
{
public:
    static inline const QByteArray kChiave = QByteArrayLiteral("Software\\Brevomatrix\\Preferenze\\");

    CPreferenze();

    Cellulare mittente;

    // The option flags, 0 or 1 each; bit n of "opzioni" in this order.
    qint32 InviaCopiaMittente = 0;    // 0
    qint32 EliminaTestoAccodato = 0;  // 1
    qint32 SpezzaSuSpazi = 1;         // 2
    qint32 ColoriDiversi = 1;         // 3
    qint32 EliminaSpaziIniziali = 1;  // 4
    qint32 DisconnettiAuto = 0;       // 5
    qint32 SpedisciSecondoOrario = 0; // 6
    qint32 NoFinestreErrore = 0;      // 7
    qint32 ModalitaDebug = 0;         // 8
    qint32 InviaAppenaConnesso = 0;   // 9
    qint32 ChiudiDopoInvio = 0;       // 10
    qint32 NoControlloVersioni = 0;   // 11; its box ("check for new versions") shows it inverted
    qint32 ConfermaEliminazione = 1;  // 12
    qint32 IconaTaskBar = 0;          // 13
    qint32 IconaTrayBar = 1;          // 14

    CStripOpz StripOpz;
    CSMS modello;
    quint32 timeout = 600; // seconds a dial-up line may idle between two deliveries
    quint32 hm = 0;        // messages delivered over the life of the installation
    QByteArray CurVer;
    qint32 EnhancedSend = 0; // only ever read
    // Seconds one part may take with its gateway or mail program, all of it: a gateway that
    // trickles a few bytes a second is given up after this. Only ever read ("tempoMassimoParte");
    // 0 or a value above an hour keeps the start value.
    static constexpr quint32 kTempoMassimoParte = 180;
    static constexpr quint32 kTempoMassimoParteLimite = 3600;
    quint32 tempoMassimoParte = kTempoMassimoParte;
    // Quiet hours: nothing goes out from OreSilenzioDa to OreSilenzioA (minutes of the local day,
    // across midnight when the end comes first); off unless the user turns them on.
    qint32 OreSilenzioAttive = 0;
    quint32 OreSilenzioDa = 22 * 60;
    quint32 OreSilenzioA = 7 * 60;
    static constexpr quint32 kMinutiGiorno = 24 * 60;
    QuietHours oreSilenzio() const { return {OreSilenzioAttive != 0, int(OreSilenzioDa), int(OreSilenzioA)}; }
    // The same value alone, read without touching anything else (for a command that needs no
    // other preference).
    static quint32 LeggiTempoMassimoParte(const QByteArray& chiave, const Registry& registro);

    // Reads every stored value over the start values; a missing or oversized value keeps the
    // field. When the key cannot be opened the user is told, the start values are written and
    // false comes back.
    bool Carica(const QByteArray& chiave, Registry& registro, Prompter& prompter);
    // Writes everything but "CurVer" and "EnhancedSend".
    bool Salva(const QByteArray& chiave, Registry& registro, Prompter& prompter);
    // Writes "hm" and "CurVer"; fails silently.
    bool SalvaContatori(const QByteArray& chiave, Registry& registro);

    quint32 opzioni() const;
    void impostaOpzioni(quint32 valore);
    quint32 stripOpz() const;
    void impostaStripOpz(quint32 valore);

private:
    qint32* flag(int bit);
};
