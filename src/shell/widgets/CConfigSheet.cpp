/*
 * Gathers six settings pages in one dialog and stands between them and CPreferenze. daPreferenze()
 * copies the preferences into the pages' fields and then into their widgets; each page is read
 * back into its fields when the user leaves it or presses OK. The preferences themselves change
 * only in inPreferenze(), so a cancelled sheet leaves them alone as long as the caller does not
 * call it.
 */
#include "shell/widgets/CConfigSheet.h"

#include "records/Codec.h"
#include "shell/CPreferenze.h"
#include "shell/widgets/CConfigConnessioneDlg.h"
#include "shell/widgets/CConfigMexDlg.h"
#include "shell/widgets/CConfigProviderDlg.h"
#include "shell/widgets/CConfigStripDlg.h"
#include "shell/widgets/CConfigUserDlg.h"
#include "shell/widgets/CConfigVariDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

CConfigSheet::CConfigSheet(Prompter& prompter, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Configurazione"));
    auto* l = new QVBoxLayout(this);
    m_schede = new QTabWidget(this);
    // All six titles in view: the sheet grows to them instead of hiding some behind arrows.
    m_schede->tabBar()->setUsesScrollButtons(false);
    // The sheet opens on the first field of its page, and Ctrl+Tab takes the focus to the next
    // page's: a focused tab bar takes what the user types for nothing.
    m_schede->setFocusPolicy(Qt::NoFocus);
    m_schede->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_utente = new CConfigUserDlg(prompter, this);
    m_mex = new CConfigMexDlg(prompter, this);
    m_gestore = new CConfigProviderDlg(prompter, this);
    m_connessione = new CConfigConnessioneDlg(prompter, this);
    m_vari = new CConfigVariDlg(prompter, this);
    m_strip = new CConfigStripDlg(prompter, this);
    // The pages are added before currentChanged is connected below: the first addTab() emits that
    // signal itself, when there is no page to leave yet. Every tab has to be a SheetPage, as
    // pagina() relies on it.
    m_schede->addTab(m_utente, tr("Utente"));
    m_schede->addTab(m_mex, tr("Messaggio"));
    m_schede->addTab(m_gestore, tr("Gestore"));
    m_schede->addTab(m_connessione, tr("Connessione"));
    m_schede->addTab(m_vari, tr("Vari"));
    m_schede->addTab(m_strip, tr("Zelvabar"));
    l->addWidget(m_schede);
    auto* bottoni = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bottoni->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    bottoni->button(QDialogButtonBox::Cancel)->setText(tr("Annulla"));
    // OK answers Return whatever order the desktop's theme gives the buttons.
    bottoni->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(bottoni, &QDialogButtonBox::accepted, this, &CConfigSheet::accept);
    connect(bottoni, &QDialogButtonBox::rejected, this, &CConfigSheet::reject);
    l->addWidget(bottoni);

    // Leaving a page reads it; a refused value brings the user back to it.
    connect(m_schede, &QTabWidget::currentChanged, this, [this](int nuova) {
        // Set while the handler itself switches back. setCurrentIndex() emits currentChanged
        // again, and without this test the refused page would be read, and the user warned, a
        // second time.
        if (m_torna)
            return;
        // The tab has already changed when the signal arrives, so m_corrente still names the page
        // being left. With a bad timeout on page 3 and a click on tab 4, nuova is 4, page 3
        // refuses and the sheet returns to 3.
        if (!pagina(m_corrente)->fromControls()) {
            m_torna = true;
            m_schede->setCurrentIndex(m_corrente);
            m_torna = false;
            return;
        }
        // Moved only after the old page was accepted, so it stays on the page whose values are
        // still unread.
        m_corrente = nuova;
        pagina(nuova)->attivata();
    });
}

SheetPage* CConfigSheet::pagina(int indice) const
{
    // Null for an index without a page; the callers use the result untested, so they must pass a
    // valid one.
    return qobject_cast<SheetPage*>(m_schede->widget(indice));
}

void CConfigSheet::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The page in view at opening gets no currentChanged, so it is activated here.
    if (m_schede->currentIndex() == m_corrente)
        pagina(m_corrente)->attivata();
}

void CConfigSheet::accept()
{
    // Only the page in view can hold unread edits: the others were read when they were left, or
    // still have the values they were loaded with. A refusal keeps the sheet open.
    if (!pagina(m_schede->currentIndex())->fromControls())
        return;
    QDialog::accept();
}

// To be called before the sheet is shown and before inPreferenze(), which would otherwise write
// the pages' own defaults.
void CConfigSheet::daPreferenze(const CPreferenze& p)
{
    // The preferences hold text as Windows-1252 bytes, the pages as QString; inPreferenze()
    // converts back.
    m_utente->nome = codec::fromWin1252(p.mittente.nome);
    m_utente->prefissoInt = codec::fromWin1252(p.mittente.prefissoInt);
    m_utente->prefissoOp = codec::fromWin1252(p.mittente.prefissoOp);
    m_utente->numero = codec::fromWin1252(p.mittente.numero);
    m_mex->SpezzaSuSpazi = p.SpezzaSuSpazi;
    m_mex->ColoriDiversi = p.ColoriDiversi;
    m_mex->EliminaSpaziIniziali = p.EliminaSpaziIniziali;
    m_mex->EliminaTestoAccodato = p.EliminaTestoAccodato;
    m_mex->InviaCopiaMittente = p.InviaCopiaMittente;
    m_mex->OreSilenzioAttive = p.OreSilenzioAttive != 0;
    m_mex->OreSilenzioDa = int(p.OreSilenzioDa);
    m_mex->OreSilenzioA = int(p.OreSilenzioA);
    m_gestore->lunghezza = quint32(p.modello.caratteriMax);
    m_connessione->SpedisciSecondoOrario = p.SpedisciSecondoOrario;
    m_connessione->DisconnettiAuto = p.DisconnettiAuto;
    m_connessione->NoFinestreErrore = p.NoFinestreErrore;
    m_connessione->ModalitaDebug = p.ModalitaDebug;
    m_connessione->InviaAppenaConnesso = p.InviaAppenaConnesso;
    m_connessione->timeout = p.timeout;
    m_vari->ChiudiDopoInvio = p.ChiudiDopoInvio;
    // Stored as a "no", shown as a "yes": a stored 1 leaves the box unticked, and inPreferenze()
    // turns it round again.
    m_vari->ControllaVersioni = !p.NoControlloVersioni;
    m_vari->ConfermaEliminazione = p.ConfermaEliminazione;
    m_vari->IconaTrayBar = p.IconaTrayBar;
    m_vari->IconaTaskBar = p.IconaTaskBar;
    m_strip->StripVisibile = p.StripOpz.StripVisibile;
    m_strip->StripNascondiAuto = p.StripOpz.StripNascondiAuto;
    m_strip->bordo = p.StripOpz.StripBordo;
    m_strip->StripPrimoPiano = p.StripOpz.StripPrimoPiano;
    // Every page shows its copy, also one that is never opened.
    for (int i = 0; i < m_schede->count(); ++i)
        pagina(i)->toControls();
}

// Copies the pages' fields, not their widgets, so it belongs after accept() has let the last page
// through; before that, edits on the open page are missed.
void CConfigSheet::inPreferenze(CPreferenze& p) const
{
    p.mittente.nome = codec::toWin1252(m_utente->nome);
    p.mittente.prefissoInt = codec::toWin1252(m_utente->prefissoInt);
    p.mittente.prefissoOp = codec::toWin1252(m_utente->prefissoOp);
    p.mittente.numero = codec::toWin1252(m_utente->numero);
    // modello carries its own copy of the sender's name, which must change together with mittente.
    p.modello.nomeMittente = p.mittente.nome;
    p.SpezzaSuSpazi = m_mex->SpezzaSuSpazi;
    p.ColoriDiversi = m_mex->ColoriDiversi;
    p.EliminaSpaziIniziali = m_mex->EliminaSpaziIniziali;
    p.EliminaTestoAccodato = m_mex->EliminaTestoAccodato;
    p.InviaCopiaMittente = m_mex->InviaCopiaMittente;
    p.OreSilenzioAttive = m_mex->OreSilenzioAttive;
    p.OreSilenzioDa = quint32(m_mex->OreSilenzioDa);
    p.OreSilenzioA = quint32(m_mex->OreSilenzioA);
    // These two repeat flags in modello and read them from p, so they have to come after the
    // assignments above; earlier they would copy the old values.
    p.modello.spezzaSuSpazi = p.SpezzaSuSpazi != 0;
    p.modello.eliminaSpaziIniziali = p.EliminaSpaziIniziali != 0;
    // The length has no second copy: daPreferenze() reads it from modello too.
    p.modello.caratteriMax = qint32(m_gestore->lunghezza);
    p.DisconnettiAuto = m_connessione->DisconnettiAuto;
    p.SpedisciSecondoOrario = m_connessione->SpedisciSecondoOrario;
    p.timeout = m_connessione->timeout;
    p.ModalitaDebug = m_connessione->ModalitaDebug;
    p.InviaAppenaConnesso = m_connessione->InviaAppenaConnesso;
    p.NoFinestreErrore = m_connessione->NoFinestreErrore;
    p.NoControlloVersioni = m_vari->ControllaVersioni ? 0 : 1;
    p.ConfermaEliminazione = m_vari->ConfermaEliminazione;
    p.ChiudiDopoInvio = m_vari->ChiudiDopoInvio;
    p.IconaTaskBar = m_vari->IconaTaskBar;
    p.IconaTrayBar = m_vari->IconaTrayBar;
    p.StripOpz.StripVisibile = m_strip->StripVisibile;
    p.StripOpz.StripNascondiAuto = m_strip->StripNascondiAuto;
    p.StripOpz.StripBordo = m_strip->bordo;
    p.StripOpz.StripPrimoPiano = m_strip->StripPrimoPiano;
}
