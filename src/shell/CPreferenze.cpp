/*
 * Moves the user's preferences between memory and the registry key the caller names. The on/off
 * options and the desktop bar's options each travel as one packed number, through two pairs of
 * functions that must stay exact inverses; the rest is stored value by value. Loading runs over
 * the start values already in the object, so what is absent or refused keeps its default. Some
 * settings are held twice, in a field of their own and in modello, and loading sets both copies.
 */
#include "shell/CPreferenze.h"

#include "records/Prompter.h"
#include "records/Registry.h"

#include <QCoreApplication>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CPreferenze)
};
} // namespace

namespace {

// A function: the translator is installed after static initialisation.
QString kCaptionSalva()
{
    return Testi::tr("Segnala quest'errore all'autore del programma");
}
// The box of a failed start-up read has its caption on a line of its own.
// A function: the translator is installed after static initialisation.
QString kCaptionCarica()
{
    return Testi::tr("\nSegnala quest'errore all'autore del programma");
}

// Bit n holds flag n. Bit 11 is NoControlloVersioni: the sheet's box asks "check for new
// versions", so the box shows the bit inverted, and a clear bit (the start value) means "check".
constexpr int kFlags = 15;

} // namespace

// The two text options repeat the start values of SpezzaSuSpazi and EliminaSpaziIniziali, so the
// template and the flags agree even when no stored "opzioni" is read.
CPreferenze::CPreferenze()
{
    modello.provider = QByteArrayLiteral("Blu");
    modello.caratteriMax = 160;
    modello.spezzaSuSpazi = true;
    modello.eliminaSpaziIniziali = true;
}

// The order of this array is the stored format: moving an entry would give numbers already saved
// another meaning. The index is not checked, so bit must lie between 0 and kFlags - 1.
qint32* CPreferenze::flag(int bit)
{
    qint32* const flags[kFlags] = {&InviaCopiaMittente,    &EliminaTestoAccodato, &SpezzaSuSpazi,
                                   &ColoriDiversi,         &EliminaSpaziIniziali, &DisconnettiAuto,
                                   &SpedisciSecondoOrario, &NoFinestreErrore,     &ModalitaDebug,
                                   &InviaAppenaConnesso,   &ChiudiDopoInvio,      &NoControlloVersioni,
                                   &ConfermaEliminazione,  &IconaTaskBar,         &IconaTrayBar};
    return flags[bit];
}

// With the start values, bits 2, 3, 4, 12 and 14 are set: 4 + 8 + 16 + 4096 + 16384 = 20508.
quint32 CPreferenze::opzioni() const
{
    // flag() hands out writable pointers and so is not const; here they are only read.
    auto* self = const_cast<CPreferenze*>(this);
    quint32 v = 0;
    for (int bit = 0; bit < kFlags; ++bit) {
        if (*self->flag(bit) != 0)
            v |= 1u << bit;
    }
    return v;
}

// Overwrites all the flags, so a clear bit also turns off one that starts at 1. Bits from 15 up
// are ignored, and the next save writes them as 0.
void CPreferenze::impostaOpzioni(quint32 valore)
{
    for (int bit = 0; bit < kFlags; ++bit) {
        *flag(bit) = (valore >> bit) & 1u ? 1 : 0;
    }
    // The template has its own copy of these two options; without this, new messages would keep
    // the earlier choice.
    modello.spezzaSuSpazi = SpezzaSuSpazi != 0;
    modello.eliminaSpaziIniziali = EliminaSpaziIniziali != 0;
}

// The start values give 1 (top edge) + 4 (visible) + 0 + 16 (foreground) = 21; the same bar at the
// bottom edge gives 23.
quint32 CPreferenze::stripOpz() const
{
    // The mask keeps the edge within bits 0 and 1, so that it cannot spill into the visible bit.
    return quint32(StripOpz.StripBordo & 3) + 4u * (StripOpz.StripVisibile != 0) +
           8u * (StripOpz.StripNascondiAuto != 0) + 16u * (StripOpz.StripPrimoPiano != 0);
}

// Takes 21 apart again: 21 & 3 is edge 1, then bits 2, 3 and 4 give 1, 0 and 1.
void CPreferenze::impostaStripOpz(quint32 valore)
{
    StripOpz.StripBordo = qint32(valore & 3u);
    StripOpz.StripVisibile = (valore >> 2) & 1u;
    StripOpz.StripNascondiAuto = (valore >> 3) & 1u;
    StripOpz.StripPrimoPiano = (valore >> 4) & 1u;
}

bool CPreferenze::Carica(const QByteArray& chiave, Registry& registro, Prompter& prompter)
{
    if (auto opened = registro.createKey(chiave); !opened) {
        const Registry::Error e = opened.error();
        prompter.ask(Testi::tr("%1\nErrore numero: %2").arg(e.text(), QString::number(e.code)),
                     kCaptionCarica(), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        // Salva tries the key again, so a lasting failure shows a second box. The result is false
        // even if this write succeeds.
        Salva(chiave, registro, prompter);
        return false;
    }

    if (auto v = registro.readDword(chiave, "opzioni"))
        impostaOpzioni(*v);
    if (auto v = registro.readDword(chiave, "StripOpz"))
        impostaStripOpz(*v);

    // The field is assigned only after a successful read; 256 is the size limit passed for each
    // text.
    const auto text = [&](const char* name, QByteArray& field) {
        if (auto v = registro.readString(chiave, name, 256))
            field = *v;
    };
    text("provider", modello.provider);
    text("nome", modello.destinatario.nome);
    // Read without the helper because the name has two destinations, the sender and the template.
    if (auto v = registro.readString(chiave, "mittente_nome", 256)) {
        mittente.nome = *v;
        modello.nomeMittente = *v;
    }
    text("mittente_intpref", mittente.prefissoInt);
    text("mittente_oppref", mittente.prefissoOp);
    text("mittente_numero", mittente.numero);
    text("argomento", modello.argomento);

    if (auto v = registro.readDword(chiave, "timeout"))
        timeout = *v;
    if (auto v = registro.readDword(chiave, "hm"))
        hm = *v;
    text("CurVer", CurVer);
    if (auto v = registro.readDword(chiave, "EnhancedSend"))
        EnhancedSend = qint32(*v);
    // Shares the range check with callers that read this value alone.
    tempoMassimoParte = LeggiTempoMassimoParte(chiave, registro);
    if (auto v = registro.readDword(chiave, "OreSilenzioAttive"))
        OreSilenzioAttive = *v != 0;
    // Minutes run from 0 to 1439 (23:59); 1440 is refused and the start value stays.
    if (auto v = registro.readDword(chiave, "OreSilenzioDa"); v && *v < kMinutiGiorno)
        OreSilenzioDa = *v;
    if (auto v = registro.readDword(chiave, "OreSilenzioA"); v && *v < kMinutiGiorno)
        OreSilenzioA = *v;

    // Changes only the memory; the stored number keeps both bits clear until the next Salva.
    if (!IconaTaskBar && !IconaTrayBar)
        IconaTrayBar = 1; // a program with neither icon could not be found again
    return true;
}

// A missing value, 0 or 3601 gives 180; 3600 is still accepted.
quint32 CPreferenze::LeggiTempoMassimoParte(const QByteArray& chiave, const Registry& registro)
{
    const auto v = registro.readDword(chiave, "tempoMassimoParte");
    return v && *v > 0 && *v <= kTempoMassimoParteLimite ? *v : kTempoMassimoParte;
}

// Leaves tempoMassimoParte out as well, so a save does not touch the stored limit.
bool CPreferenze::Salva(const QByteArray& chiave, Registry& registro, Prompter& prompter)
{
    if (auto opened = registro.createKey(chiave); !opened) {
        prompter.ask(opened.error().text(), kCaptionSalva(), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return false;
    }
    bool ok = true;
    // The write has already run when its result arrives here: one failure is remembered and the
    // later values are still written.
    const auto keep = [&](const Registry::Result<void>& r) { ok = r.has_value() && ok; };
    keep(registro.setDword(chiave, "opzioni", opzioni()));
    keep(registro.setDword(chiave, "StripOpz", stripOpz()));
    keep(registro.setString(chiave, "provider", modello.provider));
    keep(registro.setString(chiave, "nome", modello.destinatario.nome));
    keep(registro.setString(chiave, "mittente_nome", mittente.nome));
    keep(registro.setString(chiave, "mittente_intpref", mittente.prefissoInt));
    keep(registro.setString(chiave, "mittente_oppref", mittente.prefissoOp));
    keep(registro.setString(chiave, "mittente_numero", mittente.numero));
    keep(registro.setString(chiave, "argomento", modello.argomento));
    keep(registro.setDword(chiave, "timeout", timeout));
    keep(registro.setDword(chiave, "hm", hm));
    keep(registro.setDword(chiave, "OreSilenzioAttive", quint32(OreSilenzioAttive != 0)));
    keep(registro.setDword(chiave, "OreSilenzioDa", OreSilenzioDa));
    keep(registro.setDword(chiave, "OreSilenzioA", OreSilenzioA));
    return ok;
}

bool CPreferenze::SalvaContatori(const QByteArray& chiave, Registry& registro)
{
    if (!registro.createKey(chiave))
        return false;
    // Both writes run before the results are combined; joined directly with &&, a failed "hm"
    // would skip "CurVer".
    const bool a = registro.setDword(chiave, "hm", hm).has_value();
    const bool b = registro.setString(chiave, "CurVer", CurVer).has_value();
    return a && b;
}
