#include "composition/widgets/CTestoEdit.h"

#include "providers/CHttpProvider.h"
#include "records/Codec.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <climits>

CTestoEdit::CTestoEdit(QWidget* parent) : QTextEdit(parent)
{
    // Only text ever reaches a message: a paste of formatted text or of an image would leave
    // things in the box that no SMS can carry.
    setAcceptRichText(false);
    // A box among the page's other controls: Tab goes on to the next one, as in any dialog.
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChange, this, &CTestoEdit::contenutoCambiato);
    connect(this, &QTextEdit::textChanged, this, &CTestoEdit::dopoModifica);
    const auto selezione = [this] {
        const std::pair<int, int> ora{posizioneCursore(), caratteriSelezionati()};
        if (ora == m_ultimaSelezione)
            return;
        m_ultimaSelezione = ora;
        Q_EMIT selezioneModificata();
    };
    connect(this, &QTextEdit::cursorPositionChanged, this, selezione);
    connect(this, &QTextEdit::selectionChanged, this, selezione);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CTestoEdit::coloraSeFuori);
}

QByteArray CTestoEdit::testo() const
{
    return mappa().testo;
}

QString CTestoEdit::testoEsteso() const
{
    return m_unicode ? mappa().esteso : QString();
}

void CTestoEdit::impostaTesto(QByteArrayView bytes)
{
    QString s = codec::fromWin1252(bytes);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(s);
}

// The text is rebuilt from the document block by block: the document keeps line breaks as block
// boundaries, each of which becomes CR LF here.
const CTestoEdit::Mappa& CTestoEdit::mappa() const
{
    if (!m_mappaVecchia)
        return m_mappa;
    m_mappa.testo.clear();
    m_mappa.esteso.clear();
    m_mappa.inizioRiga.clear();
    bool perso = false;
    m_mappa.testo.reserve(document()->characterCount() + 2 * document()->blockCount());
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (!m_mappa.inizioRiga.empty())
            m_mappa.testo.append("\r\n", 2);
        m_mappa.inizioRiga.push_back(int(m_mappa.testo.size()));
        bool persoQui = false;
        m_mappa.testo.append(codec::toWin1252(b.text(), &persoQui));
        perso = perso || persoQui;
    }
    if (perso) {
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            if (b != document()->begin())
                m_mappa.esteso += QStringLiteral("\r\n");
            m_mappa.esteso += b.text();
        }
    }
    if (m_mappa.inizioRiga.empty())
        m_mappa.inizioRiga.push_back(0);
    m_mappaVecchia = false;
    return m_mappa;
}

// Line k starts at byte B(k) and at editor position B(k) - k: each line break before it is one
// position but two bytes.
int CTestoEdit::posizioneByte(int posizioneEditor) const
{
    const Mappa& m = mappa();
    const std::vector<int>& inizio = m.inizioRiga;
    const int righe = int(inizio.size());
    const int ultima = int(m.testo.size()) - (righe - 1); // editor position after the last character
    const int p = std::clamp(posizioneEditor, 0, ultima);
    int basso = 0;
    int alto = righe - 1;
    while (basso < alto) {
        const int mezzo = (basso + alto + 1) / 2;
        if (inizio[size_t(mezzo)] - mezzo <= p)
            basso = mezzo;
        else
            alto = mezzo - 1;
    }
    return p + basso;
}

int CTestoEdit::rigaDelByte(int posizioneByte) const
{
    const std::vector<int>& inizio = m_mappa.inizioRiga;
    return int(std::upper_bound(inizio.begin(), inizio.end(), posizioneByte) - inizio.begin()) - 1;
}

int CTestoEdit::posizioneEditor(int posizioneByte) const
{
    const Mappa& m = mappa();
    const int b = std::clamp(posizioneByte, 0, int(m.testo.size()));
    const int k = std::max(rigaDelByte(b), 0);
    const bool ultimaRiga = size_t(k) + 1 == m.inizioRiga.size();
    const int fineRiga = ultimaRiga ? int(m.testo.size()) : m.inizioRiga[size_t(k) + 1] - 2; // at its CR
    return std::min(b, fineRiga) - k;
}

int CTestoEdit::posizioneCursore() const
{
    const QTextCursor c = textCursor();
    return c.hasSelection() ? 0 : posizioneByte(c.position());
}

int CTestoEdit::caratteriSelezionati() const
{
    const QTextCursor c = textCursor();
    return c.hasSelection() ? posizioneByte(c.selectionEnd()) - posizioneByte(c.selectionStart()) : 0;
}

void CTestoEdit::contenutoCambiato(int posizione, int /*tolti*/, int aggiunti)
{
    m_mappaVecchia = true;
    m_partiVecchie = true; // the ranges speak of the text before this change until it is counted
    if (m_sostituendo)
        return;
    m_sostituendo = true;
    sostituisciNonInviabili(posizione, aggiunti);
    m_sostituendo = false;
}

// Only the characters just added are looked at, so typing costs nothing for the rest of the text.
// The replacement joins the edit that brought the characters in: one undo takes both away.
void CTestoEdit::sostituisciNonInviabili(int posizione, int aggiunti)
{
    QTextDocument* doc = document();
    const int fine = std::min(posizione + aggiunti, doc->characterCount() - 1);
    if (fine <= posizione)
        return;
    QTextCursor c(doc);
    c.setPosition(posizione);
    c.setPosition(fine, QTextCursor::KeepAnchor);
    const QString s = c.selectedText();
    bool perso = false;
    const QByteArray b = codec::toWin1252(s, &perso);
    // A soft line break (Shift+Enter) is a line break like any other: it becomes a block boundary,
    // so that every line break of the text is the same one editor position.
    if (!perso && !s.contains(QChar::LineSeparator))
        return;

    struct Sostituzione
    {
        int da;
        int lunghezza;
        bool aCapo;
    };
    std::vector<Sostituzione> sostituzioni;
    // The encoder gives one byte per code point, a surrogate pair included: walk both in step.
    qsizetype j = 0;
    for (qsizetype i = 0; i < s.size(); ++j) {
        const QChar ch = s[i];
        const int n = ch.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
        if (ch == QChar::LineSeparator)
            sostituzioni.push_back({posizione + int(i), 1, true});
        else if (ch != QChar::ParagraphSeparator && b[j] == '?' && ch != QLatin1Char('?') &&
                 (!m_unicode || n == 2))
            sostituzioni.push_back({posizione + int(i), n, false});
        i += n;
    }
    if (sostituzioni.empty())
        return;
    c.joinPreviousEditBlock();
    for (auto it = sostituzioni.rbegin(); it != sostituzioni.rend(); ++it) {
        c.setPosition(it->da);
        c.setPosition(it->da + it->lunghezza, QTextCursor::KeepAnchor);
        if (it->aCapo) {
            c.removeSelectedText();
            c.insertBlock();
        } else {
            c.insertText(QStringLiteral("?"));
        }
    }
    c.endEditBlock();
}

void CTestoEdit::dopoModifica()
{
    if (m_sostituendo)
        return; // the edit that brought the characters in reports once, when it is whole
    aggiornaParti();
    Q_EMIT testoModificato();
}

void CTestoEdit::impostaRegole(const CProvider* provider, const CSMS& modello, bool coloriDiversi)
{
    const auto* http = dynamic_cast<const CHttpProvider*>(provider);
    const bool unicode = http && (http->utf8 || http->jsonBody);
    const bool prima = m_unicode;
    m_unicode = unicode;
    if (prima && !unicode && !mappa().esteso.isEmpty()) {
        // What the new provider cannot carry becomes "?" now, as if typed for it.
        m_unicode = false;
        m_sostituendo = true;
        sostituisciNonInviabili(0, document()->characterCount() - 1);
        m_sostituendo = false;
    }
    m_unicode = unicode;
    m_mappaVecchia = true;
    m_provider = provider;
    m_modello = modello;
    m_coloriDiversi = coloriDiversi;
    aggiornaParti();
}

void CTestoEdit::aggiornaParti()
{
    m_modello.testo = testo();
    m_modello.testoEsteso = testoEsteso();
    m_numMessaggi = m_provider ? m_provider->CountParts(m_modello) : 0;
    m_parti.clear();
    // A text of one character is counted but never coloured: the colouring walk begins as if its
    // first character were already done.
    if (m_provider && m_coloriDiversi && m_modello.testo.size() != 1)
        m_parti = m_provider->AllParts(m_modello);
    m_partiVecchie = false;
    colora();
}

// Extra selections only change how the text is painted: the document, its undo history and its
// change notifications stay untouched. Only the parts on screen and a screenful either side get one:
// Qt works out the area to repaint for every selection, old and new, which in a long text costs a
// full layout and grows with the number of parts; what lies further away is coloured when scrolled to.
void CTestoEdit::colora()
{
    const Mappa& m = mappa();
    size_t primo = 0;
    size_t oltre = m_parti.size();
    if (isVisible() && !m_parti.empty()) {
        const auto [v0, v1] = schermo();
        const int margine = std::max(v1 - v0, 500);
        m_finestra = {std::max(v0 - margine, 0), v1 + margine};
        const int b0 = posizioneByte(m_finestra.first);
        const int b1 = posizioneByte(m_finestra.second);
        primo = size_t(std::partition_point(m_parti.begin(), m_parti.end(),
                                            [b0](const PartRange& r) { return r.end < b0; }) -
                       m_parti.begin());
        oltre = size_t(std::partition_point(m_parti.begin(), m_parti.end(),
                                            [b1](const PartRange& r) { return r.start <= b1; }) -
                       m_parti.begin());
    } else {
        m_finestra = {0, INT_MAX};
    }

    QList<QTextEdit::ExtraSelection> selezioni;
    QTextCharFormat rosso;
    rosso.setForeground(colorePari());
    // Odd parts keep the palette's text colour, which is what the box shows anyway.
    for (size_t i = primo | 1; i < oltre; i += 2) {
        const PartRange& r = m_parti[i];
        // A part that begins with the LF of a cut CR LF leaves the line break to the part before.
        const int da = posizioneEditor(r.start) + (m.testo.at(r.start) == '\n' ? 1 : 0);
        const int a = posizioneEditor(r.end) + 1;
        if (a <= da)
            continue;
        QTextEdit::ExtraSelection sel;
        sel.cursor = QTextCursor(document());
        sel.cursor.setPosition(da);
        sel.cursor.setPosition(a, QTextCursor::KeepAnchor);
        sel.format = rosso;
        selezioni.append(sel);
    }
    setExtraSelections(selezioni);
}

// The first and last editor positions on screen. Right after showing, before the layout has
// settled, the corners can come out in either order.
std::pair<int, int> CTestoEdit::schermo() const
{
    const int a = cursorForPosition(QPoint(0, 0)).position();
    const int b = cursorForPosition(QPoint(viewport()->width(), viewport()->height())).position();
    return std::minmax(a, b);
}

// After a scroll or a resize: colour again only when the screen has left the coloured stretch.
void CTestoEdit::coloraSeFuori()
{
    if (m_partiVecchie || !isVisible())
        return;
    const auto [v0, v1] = schermo();
    if (v0 < m_finestra.first || v1 > m_finestra.second)
        colora();
}

void CTestoEdit::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    if (!m_partiVecchie)
        colora();
}

void CTestoEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    coloraSeFuori();
}

QString CTestoEdit::descrizioneParte(int posizioneEditor) const
{
    const auto* http = dynamic_cast<const CHttpProvider*>(m_provider);
    if (!http || !http->counterGsm)
        return {};
    CSMS m = m_modello;
    m.testo = testo();
    m.testoEsteso = testoEsteso();
    const int b = posizioneByte(posizioneEditor);
    // The colouring may be off or a keystroke behind: the parts are found again for the question.
    const std::vector<PartRange> parti = http->AllParts(m);
    const auto it = std::find_if(parti.begin(), parti.end(), [b](const PartRange& r) { return r.end >= b; });
    if (it == parti.end() || it->start > b)
        return {};
    const int k = int(it - parti.begin()) + 1;
    const int n = http->CountParts(m);
    const CHttpProvider::NetworkCost c = http->networkCostOfPart(m, *it, n, k);
    if (c.gsm7) {
        return QCoreApplication::translate("CTestoEdit", "SMS %1 di %2: GSM-7, %3 di %4 caratteri")
            .arg(k)
            .arg(parti.size())
            .arg(c.units)
            .arg(c.capacity);
    }
    return QCoreApplication::translate("CTestoEdit", "SMS %1 di %2: UCS-2, %3 di %4 caratteri\nUCS-2 per: %5")
        .arg(k)
        .arg(parti.size())
        .arg(c.units)
        .arg(c.capacity)
        .arg(c.forcing);
}

bool CTestoEdit::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString descrizione = descrizioneParte(cursorForPosition(help->pos()).position());
        if (descrizione.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), descrizione, viewport());
        return true;
    }
    return QTextEdit::viewportEvent(event);
}

bool CTestoEdit::gestisciComando(int id)
{
    switch (id) {
    case Taglia:
        cut();
        return true;
    case Copia:
        copy();
        return true;
    case Incolla:
        paste();
        return true;
    case EliminaSelezione: {
        if (isReadOnly())
            return true;
        QTextCursor c = textCursor();
        c.removeSelectedText();
        setTextCursor(c);
        return true;
    }
    case SvuotaTesto: {
        if (isReadOnly())
            return true;
        // Through the cursor rather than clear(): the emptying stays undoable, as any edit.
        QTextCursor c = textCursor();
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        setTextCursor(c);
        return true;
    }
    default:
        return false;
    }
}

bool CTestoEdit::comandoAbilitato(int id) const
{
    switch (id) {
    case Incolla:
        return canPaste();
    case Taglia:
    case Copia:
    case EliminaSelezione:
    case SvuotaTesto:
        return true;
    default:
        return false;
    }
}

void CTestoEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The box shows the window's own edit menu; alone (in a test, say) it keeps the standard one.
    if (!isSignalConnected(QMetaMethod::fromSignal(&CTestoEdit::menuRichiesto))) {
        QTextEdit::contextMenuEvent(event);
        return;
    }
    Q_EMIT menuRichiesto(event->globalPos());
    event->accept();
}

void CTestoEdit::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 is the other keyboard way to a menu (Qt itself only knows the Menu key): at the
    // caret, as the Menu key opens it.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QPoint punto = cursorRect().bottomLeft();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, punto, viewport()->mapToGlobal(punto));
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}
