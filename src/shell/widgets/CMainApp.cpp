#include "shell/widgets/CMainApp.h"

#include "shell/widgets/CHiddenOwnerDlg.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/Comandi.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>

#include <memory>

CMainApp::CMainApp(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

int CMainApp::comandoTasto(int tasto)
{
    switch (tasto) {
    case Qt::Key_F1:
        return comando::Guida;
    case Qt::Key_F2:
        return comando::AggiungiContatto;
    case Qt::Key_F3:
        return comando::InviaOra;
    default:
        return 0;
    }
}

bool CMainApp::eventFilter(QObject* watched, QEvent* event)
{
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

int CMainApp::esegui(ServiziMain servizi, bool opzioneM)
{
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
        ciclo.exec();
    }
    main->distruggi();
    m_main = nullptr;
    main.reset();
    owner.reset();
    return 0;
}
