#include "phonebook/widgets/CRubricaList.h"

#include "phonebook/widgets/CContattoDlg.h"
#include "records/Codec.h"
#include "records/ContactEditor.h"
#include "records/Prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>

#include <algorithm>
#include <vector>

namespace {

// Functions: the translator is installed after static initialisation.
QString kAttenzione()
{
    return CRubricaList::tr("Attenzione");
}
QString kErrore()
{
    return CRubricaList::tr("Errore");
}
QString kNessunaRiga()
{
    return CRubricaList::tr("Nessun elemento della rubrica  selezionato");
}

int confrontaTesto(const QByteArray& a, const QByteArray& b)
{
    // Byte by byte, letter case significant: "10" sorts before "9".
    return a.compare(b, Qt::CaseSensitive);
}

int confrontaSenzaMaiuscole(const QByteArray& a, const QByteArray& b)
{
    // The same folding as Cellulare::Uguale, so a name found here is the name that matches there.
    return a.compare(b, Qt::CaseInsensitive);
}

// Grid lines between cells, in the palette's colour for lines, so a long column of numbers
// stays readable across the row.
class DelegatoGriglia : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(CRubricaList::coloreGriglia(option.palette));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

QColor CRubricaList::coloreGriglia(const QPalette& palette)
{
    // A quarter of the way from the cells' background to their text: visible on a light and on a
    // dark theme alike (a dark GTK theme's "Mid" is the background itself).
    const QColor fondo = palette.color(QPalette::Base);
    const QColor testo = palette.color(QPalette::Text);
    auto mescola = [](int a, int b) { return (3 * a + b) / 4; };
    return QColor(mescola(fondo.red(), testo.red()), mescola(fondo.green(), testo.green()),
                  mescola(fondo.blue(), testo.blue()));
}

namespace {

// The bytes a column shows of a contact.
const QByteArray& campo(const Cellulare& c, int colonna)
{
    switch (colonna) {
    case CRubricaList::PrefissoInt:
        return c.prefissoInt;
    case CRubricaList::PrefissoOp:
        return c.prefissoOp;
    case CRubricaList::Numero:
        return c.numero;
    case CRubricaList::Descrizione:
        return c.descrizione;
    default:
        return c.nome;
    }
}

} // namespace

// One row: the contact's position, from which it shows the contact's texts.
class CRubricaList::Riga : public QTreeWidgetItem
{
public:
    explicit Riga(CRubrica::Posizione p) : posizione(p) {}

    // The texts straight from the contact, decoded when shown: a row keeps no copies of its own,
    // which at 10,000 contacts were most of filling the list. Only a row in the list shows them,
    // and not while the list is being emptied after the book changed: its positions may be gone.
    QVariant data(int column, int role) const override
    {
        const auto* lista = static_cast<const CRubricaList*>(treeWidget());
        if (role != Qt::DisplayRole || column < 0 || column >= NumeroColonne || !lista ||
            !lista->m_righeValide)
            return QTreeWidgetItem::data(column, role);
        return codec::fromWin1252(campo(*posizione, column));
    }

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const auto* lista = static_cast<const CRubricaList*>(treeWidget());
        const auto& altra = static_cast<const Riga&>(other);
        return Confronta(*posizione, *altra.posizione, lista ? lista->m_colonnaOrdine : Nome) < 0;
    }

    CRubrica::Posizione posizione;
};

CRubricaList::CRubricaList(Prompter& prompter, QWidget* parent) : QTreeWidget(parent), m_prompter(prompter)
{
    setColumnCount(NumeroColonne);
    setHeaderLabels({tr("Destinatario"), tr("Int"), tr("Pref"), tr("Numero"), tr("Descrizione")});
    // The user reads name, description, then the number's three parts.
    header()->moveSection(Descrizione, 1);
    header()->setStretchLastSection(false);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new DelegatoGriglia(this));
    // Sorting stays ours: Qt's own would re-sort on every insertion by the last clicked column.
    setSortingEnabled(false);
    // Turning Qt's sorting off also made the titles unclickable; the clicks are ours.
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CRubricaList::OrdinaPerColonna);
    m_fabbricaEditor = [this](QWidget* parent) -> std::unique_ptr<ContactEditor> {
        return std::make_unique<CContattoDlg>(m_prompter, parent);
    };
}

CRubricaList::~CRubricaList() = default;

QList<CRubricaList::VoceMenu> CRubricaList::MenuContestuale()
{
    return {
        {command::AggiungiContatto, tr("Aggiungi contatto")},
        {command::ModificaContatto, tr("Modifica contatto")},
        {command::EliminaContatto, tr("Elimina contatto")},
        {0, QString()},
        {comandoRubrica::CopiaNumero, tr("Copia numero")},
        {comandoRubrica::CopiaPrefissoNumero, tr("Copia prefisso e numero")},
        {0, QString()},
        {command::SelezionaTutti, tr("Seleziona tutti i contatti")},
        {command::SvuotaRubrica, tr("Svuota la rubrica")},
    };
}

void CRubricaList::ImpostaRubrica(CRubrica* rubrica)
{
    if (m_rubrica)
        disconnect(m_rubrica, nullptr, this, nullptr);
    m_rubrica = rubrica;
    clear();
    if (m_rubrica)
        connect(m_rubrica, &CRubrica::rubricaModificata, this, &CRubricaList::dopoModificaRubrica);
}

void CRubricaList::dopoModificaRubrica()
{
    if (m_comandoInCorso) {
        m_rubricaCambiata = true;
        return;
    }
    // Someone else changed the phone book: the rows may hold positions that are gone.
    Riempi();
}

CRubricaList::Riga* CRubricaList::riga(int indice) const
{
    return static_cast<Riga*>(topLevelItem(indice));
}

CRubrica::Posizione CRubricaList::posizioneRiga(int indice) const
{
    return riga(indice)->posizione;
}

CRubricaList::Riga* CRubricaList::nuovaRiga(CRubrica::Posizione posizione) const
{
    return new Riga(posizione);
}

int CRubricaList::Riempi()
{
    setUpdatesEnabled(false);
    const auto riattiva = qScopeGuard([this] { setUpdatesEnabled(true); });
    m_righeValide = false;
    clear();
    m_righeValide = true;
    m_cursoreSelezione = 0;
    if (!m_rubrica)
        return 1;
    std::vector<CRubrica::Posizione> posizioni;
    posizioni.reserve(size_t(m_rubrica->count()));
    for (auto p = m_rubrica->begin(); p != m_rubrica->end(); ++p)
        posizioni.push_back(p);
    // The same order as inserting one by one by name, at a fraction of the cost; equal names keep
    // the phone book's order.
    std::stable_sort(posizioni.begin(), posizioni.end(), [](const auto& a, const auto& b) {
        return confrontaSenzaMaiuscole(a->nome, b->nome) < 0;
    });
    QList<QTreeWidgetItem*> righe;
    righe.reserve(qsizetype(posizioni.size()));
    for (const auto& p : posizioni)
        righe.append(nuovaRiga(p));
    addTopLevelItems(righe);
    AdattaColonne();
    return 1;
}

void CRubricaList::AggiungiRiga(std::optional<CRubrica::Posizione> posizione)
{
    if (!posizione)
        return;
    // Placed by name whatever the last sort was: before the first row whose name comes after it.
    const QByteArray& nome = (*posizione)->nome;
    const int n = topLevelItemCount();
    int i = 0;
    while (i < n && confrontaSenzaMaiuscole(riga(i)->posizione->nome, nome) <= 0)
        ++i;
    insertTopLevelItem(i, nuovaRiga(*posizione));
}

void CRubricaList::AdattaColonne()
{
    constexpr int kTestiMisurati = 64;
    const QFontMetrics fm(font());
    // Room for the cell's own margins, as the view draws them.
    const int margine = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                        fm.horizontalAdvance(QLatin1Char(' '));
    // By byte of the contact's Windows-1252 texts, what the rows show: each byte is one character.
    int avanzamento[256];
    for (int b = 0; b < 256; ++b)
        avanzamento[b] = fm.horizontalAdvance(codec::fromWin1252(QByteArray(1, char(b))).at(0));
    const int margineTitolo = 4 * header()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    const int n = topLevelItemCount();
    for (const int c : {PrefissoInt, Nome, PrefissoOp, Numero, Descrizione}) {
        if (!(m_mascheraColonne & (1u << c))) {
            setColumnWidth(c, 0);
            continue;
        }
        // The header's text counts too: an empty or short column never hides its title.
        int larghezza = header()->fontMetrics().horizontalAdvance(headerItem()->text(c)) + margineTitolo;
        // Shaping every text is what costs; the sum of the characters' advances is a close
        // estimate, and only the texts near the widest estimate are measured for real.
        std::vector<int> stima(static_cast<size_t>(n));
        int stimaMassima = 0;
        for (int i = 0; i < n; ++i) {
            int w = 0;
            for (const char b : campo(*riga(i)->posizione, c))
                w += avanzamento[uchar(b)];
            stima[size_t(i)] = w;
            stimaMassima = std::max(stimaMassima, w);
        }
        // Of the texts near the widest estimate only the widest few are shaped: in a column of
        // numbers every text is near it, and shaping ten thousand of them is most of a fill. The
        // others count with their estimate, which kerning rarely exceeds.
        std::vector<int> vicini;
        for (int i = 0; i < n; ++i) {
            if (stima[size_t(i)] * 10 >= stimaMassima * 9)
                vicini.push_back(i);
        }
        const size_t misurati = std::min(vicini.size(), size_t(kTestiMisurati));
        std::partial_sort(vicini.begin(), vicini.begin() + std::ptrdiff_t(misurati), vicini.end(),
                          [&stima](int a, int b) { return stima[size_t(a)] > stima[size_t(b)]; });
        for (size_t k = 0; k < vicini.size(); ++k) {
            const int i = vicini[k];
            const int w = k < misurati ? fm.horizontalAdvance(topLevelItem(i)->text(c)) : stima[size_t(i)];
            larghezza = std::max(larghezza, w + margine);
        }
        setColumnWidth(c, larghezza);
    }
}

int CRubricaList::primoSelezionatoDa(int da) const
{
    const int n = topLevelItemCount();
    for (int i = da; i < n; ++i) {
        if (topLevelItem(i)->isSelected())
            return i;
    }
    return -1;
}

bool CRubricaList::PrimoSelezionato(Cellulare& out)
{
    const int i = primoSelezionatoDa(0);
    if (i < 0) {
        m_cursoreSelezione = 0;
        return false;
    }
    out = *riga(i)->posizione;
    m_cursoreSelezione = primoSelezionatoDa(i + 1) + 1;
    return true;
}

bool CRubricaList::ProssimoSelezionato(Cellulare& out)
{
    if (m_cursoreSelezione == 0)
        return false;
    const int i = m_cursoreSelezione - 1;
    if (i >= topLevelItemCount()) {
        m_cursoreSelezione = 0;
        return false;
    }
    out = *riga(i)->posizione;
    m_cursoreSelezione = primoSelezionatoDa(i + 1) + 1;
    return true;
}

Cellulare CRubricaList::SelezionaPerNome(const QByteArray& nome)
{
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        if (confrontaSenzaMaiuscole(riga(i)->posizione->nome, nome) == 0) {
            topLevelItem(i)->setSelected(true);
            return *riga(i)->posizione;
        }
    }
    return {};
}

bool CRubricaList::SelezionaUguale(const Cellulare& contatto)
{
    const int n = topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        const Cellulare& c = *riga(i)->posizione;
        if (confrontaSenzaMaiuscole(c.nome, contatto.nome) == 0 && c.Uguale(contatto)) {
            topLevelItem(i)->setSelected(true);
            return true;
        }
    }
    return false;
}

void CRubricaList::DeselezionaTutti()
{
    clearSelection();
}

void CRubricaList::SelezionaTutti()
{
    selectAll();
}

int CRubricaList::Confronta(const Cellulare& a, const Cellulare& b, int colonna)
{
    int r = 0;
    switch (colonna) {
    case Nome:
        return confrontaSenzaMaiuscole(a.nome, b.nome);
    case Descrizione:
        if ((r = confrontaSenzaMaiuscole(a.descrizione, b.descrizione)) != 0)
            return r;
        if ((r = confrontaSenzaMaiuscole(a.nome, b.nome)) != 0)
            return r;
        [[fallthrough]];
    case PrefissoInt:
        if ((r = confrontaTesto(a.prefissoInt, b.prefissoInt)) != 0)
            return r;
        [[fallthrough]];
    case PrefissoOp:
        if ((r = confrontaTesto(a.prefissoOp, b.prefissoOp)) != 0)
            return r;
        [[fallthrough]];
    case Numero:
        return confrontaTesto(a.numero, b.numero);
    default:
        return 0;
    }
}

void CRubricaList::OrdinaPerColonna(int colonna)
{
    if (colonna < 0 || colonna >= NumeroColonne)
        return;
    const bool discendente = m_statoOrdinamento == colonna + 1;
    m_statoOrdinamento = discendente ? -(colonna + 1) : colonna + 1;
    m_colonnaOrdine = colonna;
    sortItems(colonna, discendente ? Qt::DescendingOrder : Qt::AscendingOrder);
}

std::unique_ptr<ContactEditor> CRubricaList::editor()
{
    return m_fabbricaEditor(window());
}

bool CRubricaList::gestisciComando(int id)
{
    switch (id) {
    case command::AggiungiContatto:
        aggiungi();
        return true;
    case command::ModificaContatto:
        modifica();
        return true;
    case command::EliminaContatto:
        elimina();
        return true;
    case comandoRubrica::CopiaNumero:
        copia(false);
        return true;
    case comandoRubrica::CopiaPrefissoNumero:
        copia(true);
        return true;
    case command::SelezionaTutti:
        SelezionaTutti();
        return true;
    case command::SvuotaRubrica:
        svuota();
        return true;
    case command::CaricaRubrica:
        leggiFile(false);
        return true;
    case command::ImportaRubrica:
        leggiFile(true);
        return true;
    case command::SalvaRubrica:
        if (m_rubrica)
            m_rubrica->SalvaRubrica(m_prompter);
        return true;
    case command::RubricaComeTesto:
        if (m_rubrica)
            m_rubrica->EsportaTesto(m_prompter);
        return true;
    default:
        return false;
    }
}

void CRubricaList::aggiungi()
{
    if (!m_rubrica) {
        m_prompter.ask(tr("Errore di inizializzazione..."), kErrore(), Prompter::Icon::Stop,
                       Prompter::Buttons::Ok);
        return;
    }
    ++m_comandoInCorso;
    const auto fine = qScopeGuard([this] { --m_comandoInCorso; });
    const auto e = editor();
    AggiungiRiga(m_rubrica->AggiungiContatto(*e));
    AdattaColonne();
}

void CRubricaList::modifica()
{
    const int i = primoSelezionatoDa(0);
    if (i < 0 || !m_rubrica) {
        m_prompter.ask(kNessunaRiga(), kAttenzione(), Prompter::Icon::None, Prompter::Buttons::Ok);
        return;
    }
    bool cambiato = false;
    {
        ++m_comandoInCorso;
        const auto fine = qScopeGuard([this] { --m_comandoInCorso; });
        const auto e = editor();
        cambiato = m_rubrica->ModificaContatto(riga(i)->posizione, *e);
    }
    if (cambiato)
        Riempi();
}

void CRubricaList::elimina()
{
    if (primoSelezionatoDa(0) < 0 || !m_rubrica) {
        m_prompter.ask(kNessunaRiga(), kAttenzione(), Prompter::Icon::None, Prompter::Buttons::Ok);
        return;
    }
    const int n = int(selectedItems().size());
    if (m_prompter.ask(tr("Sei sicurio di voler eliminare %n contatti?", nullptr, n), kAttenzione(),
                       Prompter::Icon::None, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    {
        ++m_comandoInCorso;
        const auto fine = qScopeGuard([this] { --m_comandoInCorso; });
        setUpdatesEnabled(false);
        // The rows go first, bottom up (no row may keep a position that is gone), then the contacts
        // in one change, so that every other view of the book rebuilds once.
        std::vector<int> righe;
        for (int i = primoSelezionatoDa(0); i >= 0; i = primoSelezionatoDa(i + 1))
            righe.push_back(i);
        std::vector<CRubrica::Posizione> posizioni;
        posizioni.reserve(righe.size());
        for (auto r = righe.rbegin(); r != righe.rend(); ++r) {
            std::unique_ptr<QTreeWidgetItem> tolta(takeTopLevelItem(*r));
            posizioni.push_back(static_cast<Riga*>(tolta.get())->posizione);
        }
        m_rubrica->RimuoviContatti(posizioni);
        setUpdatesEnabled(true);
    }
    m_cursoreSelezione = 0;
    AdattaColonne();
}

void CRubricaList::copia(bool conPrefisso)
{
    const int i = primoSelezionatoDa(0);
    if (i < 0) {
        // What the user had on the clipboard stays: there is nothing to put in its place.
        m_prompter.ask(tr("Nessun contatto selezionato"), kErrore(), Prompter::Icon::None,
                       Prompter::Buttons::Ok);
        return;
    }
    const Cellulare& c = *riga(i)->posizione;
    const QByteArray testo = conPrefisso ? QByteArray("0") + c.prefissoOp + c.numero : c.numero;
    const QString t = codec::fromWin1252(testo);
    QClipboard* appunti = QGuiApplication::clipboard();
    appunti->setText(t);
    if (appunti->text() != t)
        m_prompter.ask(tr("Unable to set Clipboard data"), kAppTitle, Prompter::Icon::None,
                       Prompter::Buttons::Ok);
}

void CRubricaList::svuota()
{
    if (m_prompter.ask(tr("Sei sicuro di voler eliminare tutti i contatti?"), kAttenzione(),
                       Prompter::Icon::Warning, Prompter::Buttons::YesNo) != Prompter::Answer::Yes)
        return;
    ++m_comandoInCorso;
    const auto fine = qScopeGuard([this] { --m_comandoInCorso; });
    clear();
    m_cursoreSelezione = 0;
    if (m_rubrica)
        m_rubrica->SvuotaRubrica();
}

void CRubricaList::leggiFile(bool importa)
{
    if (!m_rubrica)
        return;
    m_rubricaCambiata = false;
    {
        ++m_comandoInCorso;
        const auto fine = qScopeGuard([this] { --m_comandoInCorso; });
        if (importa)
            m_rubrica->ImportaRubrica(m_prompter);
        else
            m_rubrica->CaricaRubrica(m_prompter);
    }
    // A damaged file answers false yet leaves the contacts read before the damage, the old ones
    // gone: the rows are rebuilt whenever the phone book changed, not only when the read succeeded.
    if (m_rubricaCambiata)
        Riempi();
}

void CRubricaList::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 is the other keyboard way to the list's menu (Qt itself only knows the Menu key),
    // opened below the current row.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier &&
        contextMenuPolicy() == Qt::CustomContextMenu) {
        const QRect r = visualRect(currentIndex());
        Q_EMIT customContextMenuRequested(r.isValid() ? r.bottomLeft() : QPoint(0, 0));
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
