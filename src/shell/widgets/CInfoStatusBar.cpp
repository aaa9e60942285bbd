/*
 * Builds a row of fixed-width labels in a status bar and fills them with numbers. Each label
 * starts with a descriptive text, which stays until the first call of mostra replaces them all.
 * The two text tables, the label array and the counters share one index, so a change of order in
 * one has to be made in the others.
 */
#include "shell/widgets/CInfoStatusBar.h"

#include <QLabel>
#include <QStyle>

namespace {

// The macro only marks the strings for the translation tools; tr looks them up in the constructor,
// so the context written here must be the class name.
const char* const kPrimiTesti[CInfoStatusBar::kPannelli] = {
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Numero massimo di caratteri per il provider attuale"),
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Numero di SMS in cui verrà spezzato il messaggio"),
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Numero di caratteri sigitati"),
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Posizione del cursore"),
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Numero di caratteri selezionati")};
const char* const kTooltip[CInfoStatusBar::kPannelli] = {
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Numero massimo di caratteri per messaggio"),
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Numero di messaggi"),
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Numero di caratteri immessi"),
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Posizione del cursore"),
    QT_TRANSLATE_NOOP("CInfoStatusBar", "Numero di caratteri selezionati")};

} // namespace

CInfoStatusBar::CInfoStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("barraStato"));
    setSizeGripEnabled(false);
    // Without the size grip the last pane would end on the window's edge, where the frame cuts its
    // border: a little room after it, as the grip left.
    setContentsMargins(0, 0, style()->pixelMetric(QStyle::PM_LayoutRightMargin) / 2 + 2, 0);
    // The stretching first pane: status tips of the menus show there.
    for (int i = 0; i < kPannelli; ++i) {
        auto* l = new QLabel(tr(kPrimiTesti[i]), this);
        l->setFixedWidth(kLarghezza);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setToolTip(tr(kTooltip[i]));
        // Object names count from 1 and the array from 0: the label at index 0 is pannello1.
        l->setObjectName(QStringLiteral("pannello%1").arg(i + 1));
        // Temporary messages don't cover permanent widgets, so the numbers stay visible while a
        // status tip is shown.
        addPermanentWidget(l);
        m_pannelli[size_t(i)] = l;
    }
}

QString CInfoStatusBar::formato(qint32 valore)
{
    // The blanks are part of the label's text, so testo returns them too: 160 comes back as three
    // digits and eleven spaces.
    return QString::number(valore) + QStringLiteral("           ");
}

void CInfoStatusBar::mostra(const std::array<qint32, kPannelli>& contatori)
{
    for (int i = 0; i < kPannelli; ++i)
        m_pannelli[size_t(i)]->setText(formato(contatori[size_t(i)]));
}

QString CInfoStatusBar::testo(int pannello) const
{
    // at throws std::out_of_range for an index outside 0 to 4; a negative one turns into a huge
    // size_t and is caught the same way.
    return m_pannelli.at(size_t(pannello))->text();
}

QString CInfoStatusBar::tooltip(int pannello) const
{
    return m_pannelli.at(size_t(pannello))->toolTip();
}
