/*
 * Builds the announcement box in its constructor alone: a text label inside a scroll area, an OK
 * button below it, then a size worked out from both. The label is measured at its full size, so
 * the order matters: text and margins are set first, the sums come last.
 */
#include "shell/widgets/AnnouncementDialog.h"

#include "shell/VersionCheck.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

AnnouncementDialog::AnnouncementDialog(const QString& testo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(versionCheck::captionAnnuncio());
    // Not modal, so the rest of the program stays usable while the box is open.
    setModal(false);
    auto* l = new QVBoxLayout(this);
    m_testo = new QLabel(testo, this);
    // The server's text, never markup.
    m_testo->setTextFormat(Qt::PlainText);
    m_testo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_testo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_testo->setContentsMargins(4, 4, 4, 4);
    m_area = new QScrollArea(this);
    m_area->setWidget(m_testo);
    // The label grows with the area; its top left alignment keeps a short text in the corner.
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setBackgroundRole(QPalette::Window);
    m_area->setAccessibleName(tr("Annuncio della nuova versione"));
    l->addWidget(m_area, 1);
    auto* bottoni = new QDialogButtonBox(this);
    m_ok = bottoni->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    connect(bottoni, &QDialogButtonBox::accepted, this, &QDialog::accept);
    l->addWidget(bottoni);
    m_ok->setFocus();

    // As large as the text, at most two thirds of the screen: beyond that the text scrolls. Sized
    // here, so that the dialog is centred with its real size.
    const QScreen* schermo = parent ? parent->screen() : screen();
    const QRect libero = schermo ? schermo->availableGeometry() : QRect(0, 0, 800, 600);
    const QSize misura = m_testo->sizeHint();
    // Room for the vertical bar is counted even when none appears, so that a bar that does appear
    // covers no text and calls for no horizontal one.
    const int barra = m_area->verticalScrollBar()->sizeHint().width();
    const QMargins margini = l->contentsMargins();
    // All the height that is not text: margins, the gap and the button row.
    const int resto = margini.top() + margini.bottom() + l->spacing() + bottoni->sizeHint().height();
    const int larghezza =
        std::clamp(misura.width() + barra + margini.left() + margini.right(), 320, libero.width() * 2 / 3);
    // On an available area of 1920 by 1080 the width stays within 320 and 1280, and the height is
    // at most 720.
    const int altezza = std::clamp(misura.height() + resto, 0, libero.height() * 2 / 3);
    resize(larghezza, std::max(altezza, minimumSizeHint().height()));
}
