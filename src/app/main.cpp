// The program: the one place that builds the real services and hands them to the windows.
#include "app/CommandLine.h"
#include "app/QtTranslations.h"
#include "app/UpdateSession.h"
#include "app/WidgetPrompter.h"
#include "composition/widgets/CComposizionePage.h"
#include "delivery/CurlHttpClient.h"
#include "delivery/DesktopKeyring.h"
#include "delivery/KeyringModule.h"
#include "delivery/NetworkManagerDBus.h"
#include "delivery/SendmailTransport.h"
#include "desktopbar/widgets/CStripDlg.h"
#include "desktopbar/widgets/CStripInfoDlg.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "providers/HttpClient.h"
#include "providers/MailTransport.h"
#include "queue/widgets/CCodaPage.h"
#include "records/Clock.h"
#include "records/ExitSignals.h"
#include "records/FolderLock.h"
#include "records/NoCoreDumps.h"
#include "records/Registry.h"
#include "shell/DataFolder.h"
#include "shell/VersionCheck.h"
#include "shell/widgets/CLoginDlg.h"
#include "shell/widgets/CMainApp.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/SingleInstance.h"
#include "shell/widgets/interfaces/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    // No core file may carry a password or a text out of this process.
    disattivaCoreDump();
    // Answered on the terminal before QApplication, which needs a display: a script or a package
    // check asking for the version must not open a connection to a desktop, nor fail without one.
    for (int i = 1; i < argc; ++i) {
        if (QByteArrayView(argv[i]) == "--version") {
            std::printf("brevomatrix %s\n", BREVO_VERSION);
            return 0;
        }
    }
    if (const auto rc = commandLine::rispostaSenzaFinestre(argc, argv))
        return *rc;
    // The tokens a launcher gave this start, read before Qt takes them out of the environment: a
    // second start hands them to the program already running, whose window they let come forward.
    const SingleInstance::Attivazione attivazione = SingleInstance::attivazioneDaAmbiente();
    // Through the environment, as Qt reads it, and taken out again once read: the programs we start
    // (a browser for a link) choose their own platform.
    const QByteArray piattaforma = commandLine::piattaformaPredefinita(argc, argv);
    if (!piattaforma.isEmpty())
        qputenv("QT_QPA_PLATFORM", piattaforma);
    std::optional<commandLine::DisplayGuard> guardia(std::in_place);
    QApplication app(argc, argv);
    guardia.reset();
    if (!piattaforma.isEmpty())
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("Brevomatrix"));
    QApplication::setDesktopFileName(QStringLiteral("brevomatrix"));
    // Hidden to the tray is still running: only the main window's end ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    caricaTraduzioniQt(app);

    bool opzioneM = false;
    for (int i = 1; i < argc; ++i)
        opzioneM = opzioneM || QByteArray(argv[i]).contains("-m");
    const QStringList argomenti = QApplication::arguments().mid(1);

    CMainDlg* main = nullptr;
    WidgetPrompter prompter([&main]() -> QWidget* { return main; });

    const dataFolder::Scelta scelta =
        dataFolder::scegli(argomenti, QDir::currentPath(), dataFolder::predefinita());
    if (!scelta.errore.isEmpty()) {
        std::fprintf(stderr, "brevomatrix: %s\n", qPrintable(scelta.errore));
        return 2;
    }
    QString errore;
    if (scelta.predefinita && !dataFolder::prepara(scelta.cartella, &errore)) {
        prompter.ask(errore, kAppTitle, Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return 1;
    }
    // Every file of the program is named relative to the data folder, as it always was.
    if (!QDir::setCurrent(scelta.cartella)) {
        prompter.ask(QCoreApplication::translate("main", "Impossibile aprire la cartella dei dati %1")
                         .arg(scelta.cartella),
                     kAppTitle, Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return 1;
    }
    const QString cartella = QDir::currentPath();
    FolderLock blocco(cartella);
    SingleInstance istanza(cartella);
    if (!blocco.acquisisci()) {
        // The program already running on this folder comes to the front; a command of the
        // command-line tool holding it does not answer.
        if (blocco.occupata() && istanza.chiediPrimoPiano(attivazione))
            return 0;
        prompter.ask(blocco.messaggioOccupata(), kAppTitle, Prompter::Icon::Stop, Prompter::Buttons::Ok);
        return 1;
    }
    istanza.ascolta();
    // Under the lock, so that two first starts cannot both seed. A folder left without the sample
    // still works: the composition page then says that settings.cfg is missing.
    if (dataFolder::seminaImpostazioni(cartella, dataFolder::fontiImpostazioni(), &errore) ==
        dataFolder::Semina::Errore)
        std::fprintf(stderr, "brevomatrix: %s\n", qPrintable(errore));

    Registry registro;
    CredentialSeal protezione;
    Credentials credenziali(registro, protezione);
    // Passwords go to the desktop's keyring where the session offers one. When it does not answer,
    // the sealed store takes them, and the user hears it once: they are then in a file of ours.
    std::unique_ptr<Keyring> portachiavi;
    if (DesktopKeyring::busDiSessione()) {
        portachiavi = keyringModule::open(DesktopKeyring::kAttesa);
        credenziali.impostaPortachiavi(portachiavi.get(), [&app, &prompter](const QString& testo) {
            std::fprintf(stderr, "brevomatrix: %s\n", qPrintable(testo));
            // Said on the UI thread: the delivery worker reads passwords too.
            QMetaObject::invokeMethod(
                &app,
                [&prompter, testo] {
                    prompter.ask(testo, kAppTitle, Prompter::Icon::Warning, Prompter::Buttons::Ok);
                },
                Qt::QueuedConnection);
        });
    }
    NetworkManagerDBus rete;

    setHttpClient(std::make_shared<CurlHttpClient>());
    setMailTransport(std::make_shared<SendmailTransport>());

    ServiziMain servizi;
    servizi.prompter = &prompter;
    servizi.registro = &registro;
    servizi.credenziali = &credenziali;
    CLoginDlg login;
    // Over the main window, and its focus given back there, as every other dialog's.
    login.impostaProprietario([&main]() -> QWidget* { return main; });
    servizi.dialogoLogin = &login;
    servizi.online = &rete;
    servizi.linea = &rete;
    servizi.clock = &Clock::current();
    servizi.urlAggiornamenti = versionCheck::indirizzo();
    const std::unique_ptr<CurlHttpClient> sessioneControllo = creaSessioneControllo();
    servizi.httpAggiornamenti = sessioneControllo.get();
    servizi.creaComposizione = [](MainWindow& m) -> QWidget* { return new CComposizionePage(m); };
    servizi.creaCoda = [](MainWindow& m) -> QWidget* { return new CCodaPage(m); };
    servizi.creaStrip = [](MainWindow& m) -> DesktopBar* { return new CStripDlg(m); };
    servizi.infoStrip = [](CMainDlg& m) {
        CStripInfoDlg info(&m);
        info.exec();
    };

    CMainApp programma;
    ExitSignals segnali;
    QObject::connect(&programma, &CMainApp::mainCreato, &programma, [&](CMainDlg* m) {
        main = m;
        QObject::connect(m, &QDialog::finished, &programma, [&prompter] { prompter.inUscita(); });
        QObject::connect(
            &istanza, &SingleInstance::primoPianoRichiesto, m,
            [m](const SingleInstance::Attivazione& a) { m->PortaInPrimoPiano(a.tokenWayland, a.idAvvio); });
        // Messages from brevomatrix-cli queue add, for as long as the window has its queue.
        istanza.impostaAccoglienza(
            [m](std::vector<CSMS>& messaggi) { return m->AccodaMessaggiEsterni(messaggi); });
        const auto fine = [&istanza] { istanza.impostaAccoglienza({}); };
        QObject::connect(m, &CMainDlg::distrutto, &istanza, fine);
        QObject::connect(m, &QObject::destroyed, &istanza, fine);
    });
    // A kill, Ctrl+C, a closed terminal or the end of the session: the orderly exit, also while a
    // box of the start-up is open.
    auto esci = [&programma, &prompter] {
        // Nobody may be there to answer a box any more: what goes wrong on the way out is said
        // on stderr and in the exit code.
        prompter.senzaFinestre();
        if (CMainDlg* m = programma.main())
            m->richiediChiusura();
    };
    QObject::connect(&segnali, &ExitSignals::uscitaRichiesta, &programma, esci);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &programma,
                     [esci](QSessionManager&) { esci(); });
    const int rc = programma.esegui(std::move(servizi), opzioneM);
    main = nullptr;
    setMailTransport(nullptr);
    setHttpClient(nullptr);
    return rc != 0 ? rc : prompter.fallimentiRiferiti() ? 1 : 0;
}
