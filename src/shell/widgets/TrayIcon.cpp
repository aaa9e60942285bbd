#include "shell/widgets/TrayIcon.h"

#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/interfaces/CommandHandler.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

TrayIcon::TrayIcon(CMainDlg& main) : QObject(&main), m_main(main)
{
    m_tray = new QSystemTrayIcon(m_main.windowIcon(), this);
    // The tip is cut where the old notification area cut it.
    m_tray->setToolTip(CMainDlg::tipIcona().left(127));
    connect(m_tray, &QSystemTrayIcon::activated, this, &TrayIcon::attivata);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::aggiungi()
{
    m_tray->show();
}

void TrayIcon::rimuovi()
{
    m_tray->hide();
}

bool TrayIcon::presente() const
{
    return m_tray->isVisible();
}

QList<TrayIcon::Voce> TrayIcon::voci(bool iconaTaskBar, bool finestraVisibile)
{
    QList<Voce> v = {{command::Mostra, tr("Mostra (Doppio Click)")},
                     {command::Nascondi, tr("Nascondi (Doppio Click)")},
                     {command::PortaInPrimoPiano, tr("Porta in primo piano (Click)")},
                     {command::Info, tr("Informazioni su Brevomatrix")},
                     {0, QString()},
                     {command::ChiudiConConferma, tr("Chiudi Brevomatrix")}};
    auto togli = [&v](int id) { v.removeIf([id](const Voce& x) { return x.comando == id; }); };
    auto predefinita = [&v](int id) {
        for (Voce& x : v)
            x.predefinita = x.comando == id;
    };
    if (iconaTaskBar) {
        togli(command::Mostra);
        togli(command::Nascondi);
        predefinita(command::Info);
    } else if (finestraVisibile) {
        togli(command::Mostra);
        predefinita(command::Nascondi);
    } else {
        togli(command::Nascondi);
        predefinita(command::Mostra);
    }
    return v;
}

void TrayIcon::mostraMenu()
{
    const QPoint dove = QCursor::pos();
    if (m_menu)
        return;
    QMenu menu;
    m_menu = &menu;
    QAction* predefinita = nullptr;
    const auto elenco = voci(m_main.preferenze.IconaTaskBar != 0, m_main.visibileDavvero());
    for (const Voce& v : elenco) {
        if (v.comando == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(v.testo);
        a->setData(v.comando);
        if (v.predefinita) {
            // The default item is bold and already highlighted, so Enter chooses it.
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
            predefinita = a;
        }
    }
    if (predefinita)
        menu.setActiveAction(predefinita);
    QAction* scelta = menu.exec(dove, predefinita);
    m_menu = nullptr;
    if (scelta)
        m_main.comando(scelta->data().toInt());
}

void TrayIcon::attivata(QSystemTrayIcon::ActivationReason ragione)
{
    switch (ragione) {
    case QSystemTrayIcon::Trigger:
        // Shown or minimised, the window comes to the front (a minimised one restored), with the
        // dialog open over it, if any.
        if (m_main.isVisible() || m_main.dialogoAperto()) {
            // A double click begins with this click: the restore it made is the double click's.
            if (m_main.isMinimized())
                m_ripristino.start();
            else
                m_ripristino.invalidate();
            m_main.PortaInPrimoPiano();
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        // A dialog open over the window: the window is not hidden under it, both come forward.
        // A minimised window with a taskbar button counts as not shown: the double click
        // restores it instead of leaving the icon seemingly dead.
        if (m_main.dialogoAperto())
            m_main.PortaInPrimoPiano();
        else if (m_ripristino.isValid() && m_ripristino.elapsed() <= QApplication::doubleClickInterval())
            m_ripristino.invalidate();
        else if (m_main.visibileDavvero())
            m_main.Nascondi();
        else
            m_main.Mostra();
        break;
    case QSystemTrayIcon::Context:
        // Asynchronously, so that the tray's own event handling has finished first.
        QMetaObject::invokeMethod(this, &TrayIcon::mostraMenu, Qt::QueuedConnection);
        break;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
