/*
 * Computes where an edge bar goes and keeps its space and auto-hide slot registered with the
 * desktop. Settings, full-screen changes, lost space and the end of a drag all lead to
 * ImpostaLato(), which releases the old slot, takes what the new side needs and moves the window.
 * While a drag runs, the proposed side stands in for the stored one through latoEffettivo().
 * collega() must come first, because the other methods use the service and window without a null
 * check; creata() then registers the bar and distrutta() undoes that.
 */
#include "desktopbar/BarLogic.h"

#include "records/Prompter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>

QString BarLogic::kMessaggioAutoHide()
{
    return QCoreApplication::translate("BarLogic", "There is already an auto hidden window on this edge.\n"
                                                   "Only one auto hidden window is allowed on each edge.");
}

void BarLogic::collega(BarService* servizio, BarWindow* finestra, Prompter* prompter)
{
    m_servizio = servizio;
    m_finestra = finestra;
    m_prompter = prompter;
    // The baseline for notifica(), which passes on only the bits that differ from it; creata()
    // applies it as the starting state.
    m_statoTaskbarVisto = m_servizio->statoTaskbar();
}

void BarLogic::ImpostaStato(const StatoBarra& stato)
{
    // The giver may know an older, shorter record: only what its size field covers is taken.
    const int byte = std::min<int>(StatoBarra::kDimensione, std::max<qint32>(stato.size, 0));
    qint32 campi[12];
    qint32 nostri[12];
    static_assert(sizeof(StatoBarra) == sizeof(campi));
    std::memcpy(campi, &stato, sizeof(campi));
    std::memcpy(nostri, &m_stato, sizeof(nostri));
    // Only whole fields are taken: a size of 18 copies 16 bytes, so size, side, autoHide and
    // alwaysOnTop are replaced and the rest keep their values. A negative size copies nothing.
    std::memcpy(nostri, campi, size_t(byte / 4) * 4);
    std::memcpy(&m_stato, nostri, sizeof(nostri));
    // The stored record is complete again, whatever size the giver stated.
    m_stato.size = StatoBarra::kDimensione;
    // Before creata() the record is only stored, since the bar is not yet registered with the
    // service.
    if (m_creata)
        ImpostaLato(latoEffettivo());
}

int BarLogic::LatoDaPunto(int opzioni, int x, int y) const
{
    const BarService::Metriche m = m_servizio->metriche();
    const bool verticali = opzioni & opzioniBarra::LatiVerticali;
    const bool orizzontali = opzioni & opzioniBarra::LatiOrizzontali;
    if (opzioni & opzioniBarra::Flottante) {
        // A bar that may float docks only near the border: the work area is shrunk by one scroll
        // bar's thickness on each side, and a point inside what remains means floating.
        BarRect a = m.areaLavoro;
        a.left += m.scrollVerticale;
        a.right -= m.scrollVerticale;
        a.top += m.scrollOrizzontale;
        a.bottom -= m.scrollOrizzontale;
        if (a.contiene(x, y) || (!verticali && !orizzontali))
            return lato::Flottante;
    }
    const qint64 dx = x - m.larghezzaSchermo / 2;
    const qint64 dy = y - m.altezzaSchermo / 2;
    // Compares the distances from the centre relative to the screen's proportions,
    // cross-multiplied in 64 bits to avoid division. On 1920x1080 the point (1700, 900) gives dx
    // 740 and dy 360; 740*1080 = 799200 beats 360*1920 = 691200, so the right side wins. A tie
    // goes to left or right if those are allowed.
    if ((std::llabs(dx) * m.altezzaSchermo >= std::llabs(dy) * m.larghezzaSchermo && verticali) ||
        !orizzontali)
        return dx < 0 ? lato::Sinistra : lato::Destra;
    return dy < 0 ? lato::Alto : lato::Basso;
}

int BarLogic::LatoProposto(QPoint punto) const
{
    if (m_finestra->ctrlPremuto() && (m_opzioni & opzioniBarra::Flottante))
        return lato::Flottante;
    return LatoDaPunto(m_opzioni, punto.x(), punto.y());
}

void BarLogic::RettangoloLato(int s, BarRect& r) const
{
    // A floating bar has no computed place, so the caller's rectangle stays as it is.
    if (s == lato::Flottante)
        return;
    const BarService::Metriche m = m_servizio->metriche();
    r = {0, 0, m.larghezzaSchermo, m.altezzaSchermo};
    // An auto-hide bar reserves no space and is measured from the full screen; otherwise the
    // service first cuts away what other bars hold.
    if (!m_stato.autoHide)
        m_servizio->interrogaPosizione(s, r);
    // The docked edge stays fixed and the opposite one is set from the stored thickness: at the
    // bottom, with r.bottom 1080 and a size of 40, top becomes 1040.
    switch (s) {
    case lato::Sinistra:
        r.right = r.left + m_stato.dockedSizes[0];
        break;
    case lato::Alto:
        r.bottom = r.top + m_stato.dockedSizes[1];
        break;
    case lato::Destra:
        r.left = r.right - m_stato.dockedSizes[2];
        break;
    case lato::Basso:
        r.top = r.bottom - m_stato.dockedSizes[3];
        break;
    default:
        break;
    }
}

bool BarLogic::AdattaAutoHide(bool mostra, BarRect& r) const
{
    const int s = latoEffettivo();
    // False means r was not touched, because the bar is not docked or does not auto-hide.
    if (!lato::agganciato(s) || !m_stato.autoHide)
        return false;
    const BarService::Metriche m = m_servizio->metriche();
    const int w = r.width();
    const int h = r.height();
    // The strip that stays on screen when tucked is two borders thick. With bordoX 1 and a width
    // of 100, a left bar moves to x = -98 and its right becomes 2, leaving columns 0 and 1
    // visible.
    const int b = 2 * m.bordoX;
    const int c = 2 * m.bordoY;
    switch (s) {
    case lato::Sinistra:
        r.spostaA(mostra ? 0 : b - w, 0);
        break;
    case lato::Alto:
        r.spostaA(0, mostra ? 0 : c - h);
        break;
    case lato::Destra:
        r.spostaA(mostra ? m.larghezzaSchermo - w : m.larghezzaSchermo - b, 0);
        break;
    case lato::Basso:
        r.spostaA(0, mostra ? m.altezzaSchermo - h : m.altezzaSchermo - c);
        break;
    }
    return true;
}

void BarLogic::MostraNascosta(bool mostra)
{
    BarRect r = m_finestra->rettangolo();
    // A bar that cannot be tucked counts as shown, even when hiding was asked for.
    m_autoHideMostrata = true;
    if (AdattaAutoHide(mostra, r)) {
        m_autoHideMostrata = mostra;
        ScorriFinestra(r);
    }
}

void BarLogic::ScorriFinestra(const BarRect& destinazione)
{
    const BarRect corrente = m_finestra->rettangolo();
    // A hidden window is not seen sliding; moving it at once spares 400 ms of nothing.
    if (m_servizio->metriche().trascinaFinestraPiena && m_finestra->visibile() &&
        !(corrente == destinazione)) {
        const qint64 inizio = m_finestra->tick();
        // Linear interpolation over elapsed milliseconds: from 0 to -98, after 200 of 400 ms,
        // gives -49.
        const auto passo = [](int da, int a, qint64 e) {
            return int(da - e * (qint64(da) - a) / kDurataScorrimento);
        };
        // Each frame is placed by the clock, not by a frame count, so slow repaints mean fewer
        // steps and not a longer slide. The call returns only when the slide is over.
        for (qint64 e = 0; (e = m_finestra->tick() - inizio) < kDurataScorrimento;) {
            const int x = passo(corrente.left, destinazione.left, e);
            const int y = passo(corrente.top, destinazione.top, e);
            const int w = passo(corrente.width(), destinazione.width(), e);
            const int h = passo(corrente.height(), destinazione.height(), e);
            m_finestra->sposta({x, y, x + w, y + h});
            m_finestra->pausaFotogramma();
        }
    }
    // The loop ends without landing exactly on the target, so this last move is needed after a
    // slide too.
    m_finestra->sposta(destinazione);
}

int BarLogic::LatoAutoHide() const
{
    for (int s = lato::Sinistra; s <= lato::Basso; ++s) {
        if (m_servizio->autoHideDi(s))
            return s;
    }
    return lato::Nessuno;
}

void BarLogic::ImpostaLato(int s)
{
    // The slot held so far is given back before the side changes, so moving to another edge does
    // not leave the old one occupied.
    if (const int vecchio = LatoAutoHide(); vecchio != lato::Nessuno)
        m_servizio->impostaAutoHide(vecchio, false);
    m_stato.side = s;
    if (s == lato::Flottante) {
        BarRect nulla;
        m_servizio->impostaPosizione(lato::Flottante, nulla);
        m_finestra->sposta(m_stato.floatRect);
    } else if (s == lato::Nessuno) {
        m_servizio->rimuovi();
    } else {
        const int effettivo = latoEffettivo();
        // If another bar holds the slot, auto-hide is switched off before RettangoloLato() runs,
        // so the bar docks as an ordinary one with reserved space.
        if (m_stato.autoHide && !m_servizio->impostaAutoHide(effettivo, true)) {
            m_stato.autoHide = 0;
            AgganciataForzata();
        }
        BarRect r;
        RettangoloLato(effettivo, r);
        if (!m_stato.autoHide) {
            // The service writes the granted rectangle into r, and the window then moves to that,
            // not to the one requested.
            m_servizio->impostaPosizione(s, r);
        } else {
            BarRect nulla;
            // Side 0 with an empty rectangle gives back any earlier reservation, whatever edge the
            // bar is on.
            m_servizio->impostaPosizione(lato::Sinistra, nulla);
        }
        // Keeps an auto-hide bar tucked or shown as it was.
        AdattaAutoHide(m_autoHideMostrata, r);
        ScorriFinestra(r);
    }
    // An always-on-top bar goes to the bottom while a full-screen application is open, and returns
    // on the next call after it closes.
    if (!m_stato.alwaysOnTop)
        m_finestra->impostaStrato(BarWindow::Strato::Normale);
    else if (!m_schermoIntero)
        m_finestra->impostaStrato(BarWindow::Strato::SempreSopra);
    else
        m_finestra->impostaStrato(BarWindow::Strato::Fondo);
    m_servizio->attivata();
    CambioLatoProposto(false, s);
}

void BarLogic::SeguiBarraApplicazioni(int bitCambiati, int stato)
{
    bool applicato = false;
    if ((bitCambiati & taskbarState::AutoHide) && (m_opzioni & opzioniBarra::SegueAutoHide) &&
        m_stato.autoHide != (stato & taskbarState::AutoHide)) {
        m_stato.autoHide = stato & taskbarState::AutoHide;
        applicato = true;
    }
    if ((bitCambiati & taskbarState::PrimoPiano) && (m_opzioni & opzioniBarra::SeguePrimoPiano)) {
        m_stato.alwaysOnTop = (stato & taskbarState::PrimoPiano) ? 1 : 0;
        applicato = true;
    }
    if (!applicato)
        return;
    // ImpostaLato() takes or releases the slot first; the bar is then tucked if it now auto-hides.
    ImpostaLato(latoEffettivo());
    MostraNascosta(false);
}

void BarLogic::creata()
{
    m_creata = true;
    m_servizio->nuova();
    // Both bits are passed as changed so that the state read in collega() is applied in full, as
    // far as the options follow it.
    SeguiBarraApplicazioni(taskbarState::AutoHide | taskbarState::PrimoPiano, m_statoTaskbarVisto);
}

void BarLogic::distrutta()
{
    // Going to no side releases the auto-hide slot and removes the bar from the service.
    ImpostaLato(lato::Nessuno);
    m_creata = false;
}

void BarLogic::timer()
{
    if (m_finestra->attiva())
        return;
    const BarService::Metriche m = m_servizio->metriche();
    // The pointer may stray a little before the bar tucks: with a double-click distance of 4, the
    // margin is 8 pixels on each side.
    const BarRect vicino = m_finestra->rettangolo().allargato(2 * m.doppioClicX, 2 * m.doppioClicY);
    const QPoint c = m_finestra->cursore();
    if (!vicino.contiene(c.x(), c.y()))
        MostraNascosta(false);
}

void BarLogic::mouseSuBordo()
{
    MostraNascosta(true);
}

void BarLogic::attivazioneCambiata(bool attiva)
{
    // Losing activation tucks the bar, but gaining it does not bring the bar out.
    if (!attiva)
        MostraNascosta(false);
    m_servizio->attivata();
}

void BarLogic::posizioneCambiata()
{
    m_servizio->posizioneFinestraCambiata();
}

void BarLogic::notifica(int codice, int flag)
{
    switch (codice) {
    case BarService::StatoCambiato: {
        const int nuovo = m_servizio->statoTaskbar();
        // With 1 seen before and 3 now, 1 ^ 3 = 2: only the always-on-top bit is reported.
        const int cambiati =
            (nuovo ^ m_statoTaskbarVisto) & (taskbarState::AutoHide | taskbarState::PrimoPiano);
        StatoBarraCambiato(cambiati, nuovo);
        m_statoTaskbarVisto = nuovo;
        break;
    }
    case BarService::PosizioneCambiata:
        PosizioneCambiata();
        break;
    case BarService::AppSchermoIntero:
        AppSchermoIntero(flag != 0);
        break;
    case BarService::DisposizioneFinestre:
        DisposizioneFinestre(flag != 0);
        break;
    default:
        break;
    }
}

int BarLogic::HitTest(int predefinito, bool tastoPrimario, QPoint punto, const BarRect& cliente) const
{
    int zona = predefinito;
    // Held down on the body, the bar is dragged like a caption.
    if (zona == HtCliente && tastoPrimario)
        zona = HtTitolo;
    const int s = latoEffettivo();
    // Only the sizing zones, 10 to 17, are altered, and only for a docked bar.
    if (!lato::agganciato(s) || zona < HtSinistra || zona > HtBassoDestra)
        return zona;
    const bool orizzontale = s == lato::Sinistra || s == lato::Destra;
    // A zero increment means the bar cannot be sized across its docked edge, so the zone becomes a
    // plain border.
    if ((orizzontale ? m_incrementoX : m_incrementoY) == 0)
        return HtBordo;
    // Docked, only the edge that faces the screen's middle sizes the bar.
    switch (s) {
    case lato::Sinistra:
        return punto.x() >= cliente.right ? HtDestra : HtBordo;
    case lato::Alto:
        return punto.y() >= cliente.bottom ? HtBasso : HtBordo;
    case lato::Destra:
        return punto.x() < cliente.left ? HtSinistra : HtBordo;
    default:
        return punto.y() < cliente.top ? HtAlto : HtBordo;
    }
}

void BarLogic::inizioTrascinamento()
{
    m_latoProposto = m_stato.side;
}

void BarLogic::trascinamento(QPoint cursore, BarRect& mobile)
{
    const int p = LatoProposto(cursore);
    // Only on the move that turns a docked proposal into a floating one does the bar take its
    // floating size, centred under the pointer: a width of 200 with the pointer at x 500 puts left
    // at 400.
    if (m_latoProposto != lato::Flottante && p == lato::Flottante) {
        mobile = m_stato.floatRect;
        mobile.spostaA(cursore.x() - mobile.width() / 2, cursore.y());
    }
    m_latoProposto = p;
    // For an edge this replaces the dragged rectangle, so the bar snaps there during the drag; for
    // floating it changes nothing.
    RettangoloLato(p, mobile);
    CambioLatoProposto(true, p);
}

void BarLogic::fineTrascinamento()
{
    const int p = m_latoProposto;
    // Cleared before ImpostaLato(), so that latoEffettivo() reads the side being stored.
    m_latoProposto = lato::Nessuno;
    const BarRect r = m_finestra->rettangolo();
    const int s = m_stato.side;
    // Dropped on the edge it came from, the bar's present thickness becomes that edge's docked
    // size; otherwise RettangoloLato() would bring back the old one.
    if (p == s && lato::agganciato(s))
        m_stato.dockedSizes[size_t(s)] = (s == lato::Sinistra || s == lato::Destra) ? r.width() : r.height();
    if (p == lato::Flottante)
        m_stato.floatRect = r;
    ImpostaLato(p);
}

void BarLogic::AdattaDimensioni(int bordo, BarRect& r, int extraX, int extraY) const
{
    // Also guards the divisions below against a zero step.
    if (m_incrementoX == 0 || m_incrementoY == 0)
        return;
    // The nearest whole number of increments; exactly half an increment rounds up.
    const auto arrotonda = [](int v, int passo) { return ((v + passo / 2) / passo) * passo; };
    // Only the client part is rounded: width 205 with extraX 5 and step 30 gives 200, rounded to
    // 210, so 215 in all.
    const int w = arrotonda(r.width() - extraX, m_incrementoX) + extraX;
    const int h = arrotonda(r.height() - extraY, m_incrementoY) + extraY;
    const bool sinistra = bordo == HtSinistra || bordo == HtAltoSinistra || bordo == HtBassoSinistra;
    const bool alto = bordo == HtAlto || bordo == HtAltoSinistra || bordo == HtAltoDestra;
    // The edge being dragged moves and the opposite one stays put.
    if (sinistra)
        r.left = r.right - w;
    else
        r.right = r.left + w;
    if (alto)
        r.top = r.bottom - h;
    else
        r.bottom = r.top + h;
}

// Called with true on each move of a drag and with false at the end of ImpostaLato(); the base
// does nothing.
void BarLogic::CambioLatoProposto(bool, int) {}

void BarLogic::AgganciataForzata()
{
    if (m_prompter)
        m_prompter->ask(kMessaggioAutoHide(), m_titolo, Prompter::Icon::Stop, Prompter::Buttons::Ok);
}

void BarLogic::AppSchermoIntero(bool aperta)
{
    // Set first, because ImpostaLato() chooses the window's layer from it.
    m_schermoIntero = aperta;
    ImpostaLato(latoEffettivo());
}

void BarLogic::PosizioneCambiata()
{
    // Docking again asks the service for space anew. Floating and auto-hide bars reserve none, so
    // they stay where they are.
    if (latoEffettivo() != lato::Flottante && !m_stato.autoHide)
        ImpostaLato(latoEffettivo());
}

void BarLogic::StatoBarraCambiato(int bitCambiati, int stato)
{
    SeguiBarraApplicazioni(bitCambiati, stato);
}

void BarLogic::DisposizioneFinestre(bool) {}
