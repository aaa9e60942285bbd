#include "shell/widgets/CMainApp.h"

#include "shell/widgets/CHiddenOwnerDlg.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/interfaces/CommandHandler.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <memory>

CMainApp::CMainApp(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

int CMainApp::comandoTasto(int tasto)
{
    switch (tasto) {
    case Qt::Key_F1:
        return command::Guida;
    case Qt::Key_F2:
        return command::AggiungiContatto;
    case Qt::Key_F3:
        return command::InviaOra;
    default:
        return 0;
    }
}

void CMainApp::finestraChiusa(QWidget* proprietaria, const QWidget* chiusa)
{
    if (!m_main)
        return;
    // A modal window still open (the sheet under its box) comes first.
    QWidget* verso = QApplication::activeModalWidget();
    if (!verso)
        verso = proprietaria;
    // Someone else took the focus meanwhile (another of our windows, another program): leave it.
    const QWidget* attiva = QApplication::activeWindow();
    if (attiva && attiva != chiusa && attiva->isVisible())
        return;
    if (verso && verso->isVisible() && !verso->isMinimized())
        verso->activateWindow();
}

bool CMainApp::eventFilter(QObject* watched, QEvent* event)
{
    // A modal dialog of the main window blocks that window and its dialogs only: the tray icon, its
    // menu, the desktop bar and the help stay usable beside it. Set as the dialog is shown (before
    // Qt maps it and registers its modality), since exec() makes every dialog modal to the whole
    // program and clears the choice again when it returns.
    if (event->type() == QEvent::Show && m_main && watched->isWidgetType() && !event->spontaneous()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && w != m_main && w->windowModality() == Qt::ApplicationModal && appartiene(w)) {
            w->setWindowModality(Qt::WindowModal);
            // The widget passes the choice on only when its modal attribute changes, and exec()
            // has set that already.
            if (QWindow* finestra = w->windowHandle())
                finestra->setModality(Qt::WindowModal);
        }
    }

    // A window manager may give the focus back to no window when a dialog closes (openbox does so
    // for a window without a taskbar button): the keys would then do nothing until a click. The
    // window the dialog came from takes it back.
    if (event->type() == QEvent::Hide && m_main && watched->isWidgetType() && !event->spontaneous()) {
        auto* w = static_cast<QWidget*>(watched);
        const Qt::WindowType tipo = w->windowType();
        // The help is a window of its own (a dialog must not block it), and the main window's.
        const bool guida = w == m_main->guida();
        if (w->isWindow() && w != m_main && (tipo == Qt::Dialog || tipo == Qt::Window || tipo == Qt::Sheet) &&
            (guida || appartiene(w))) {
            QWidget* proprietaria = guida ? m_main : w->parentWidget()->window();
            // Later: a box is often destroyed right after it is hidden, and Qt has yet to drop it
            // from the modal windows.
            QMetaObject::invokeMethod(
                this,
                [this, proprietaria = QPointer<QWidget>(proprietaria), chiusa = w] {
                    finestraChiusa(proprietaria, chiusa);
                },
                Qt::QueuedConnection);
        }
    }

    // One release is delivered to the focus widget and then to its parents; take it once, at the
    // first window that sees it, and let it go on as usual.
    if (event->type() == QEvent::KeyRelease && m_main && watched->isWidgetType()) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int id = comandoTasto(k->key());
        if (id != 0 && !k->isAutoRepeat() && watched == QApplication::focusWidget())
            m_main->comando(id);
        else if (id != 0 && !k->isAutoRepeat() && !QApplication::focusWidget() && watched->isWindowType())
            m_main->comando(id);
    }
    return QObject::eventFilter(watched, event);
}

bool CMainApp::appartiene(const QWidget* finestra) const
{
    for (const QWidget* p = finestra->parentWidget(); p; p = p->parentWidget()) {
        if (p == m_main)
            return true;
    }
    return false;
}

int CMainApp::esegui(ServiziMain servizi, bool opzioneM)
{
    // Every window of the program, its dialogs included, carries the program's icon.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icone/brevomatrix.png")));
    auto owner = std::make_unique<CHiddenOwnerDlg>();
    owner->winId(); // created, never shown
    owner->hide();
    auto main = std::make_unique<CMainDlg>(std::move(servizi), owner.get());
    main->opzioneM = opzioneM;
    m_main = main.get();
    main->inizializza();
    Q_EMIT mainCreato(main.get());
    // The main window's own loop, not QDialog::exec(): exec() would end when the window is hidden
    // to the tray, and the program with it.
    QEventLoop ciclo;
    connect(main.get(), &QDialog::finished, &ciclo, &QEventLoop::quit);
    if (!main->chiusuraRichiesta()) {
        main->show();
        // The manager may not focus a window without a taskbar button by itself.
        main->activateWindow();
        ciclo.exec();
    }
    main->distruggi();
    m_main = nullptr;
    main.reset();
    owner.reset();
    return 0;
}
