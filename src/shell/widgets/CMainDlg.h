#pragma once

#include "delivery/BackgroundTask.h"
#include "delivery/Dispatcher.h"
#include "records/CRubrica.h"
#include "shell/CPreferenze.h"
#include "shell/widgets/interfaces/CommandHandler.h"
#include "shell/widgets/interfaces/MainWindow.h"
#include "shell/widgets/interfaces/TextCounters.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DesktopBar;
class VersionCheck;
class TrayIcon;
class CInfoStatusBar;
class ConnectionTimer;
class Clock;
class OnlineCheck;
class Credentials;
class DialogoLogin;
class HttpClient;
class DialUpLine;
class CredentialsMenu;
class QueuePage;
class CompositionPage;
class Prompter;
class QMenu;
class QTabWidget;
class Registry;

class CMainDlg;

// Everything the main window uses from the outside world. Only the program's main() (and a test)
// builds the concrete services; the windows get them from here.
struct ServiziMain
{
    Prompter* prompter = nullptr;
    Registry* registro = nullptr;
    Credentials* credenziali = nullptr; // null: no credentials submenu entries
    DialogoLogin* dialogoLogin = nullptr;
    OnlineCheck* online = nullptr;
    DialUpLine* linea = nullptr;
    const Clock* clock = nullptr;
    // Where the update report goes, and the session it goes through (the check's own, never the
    // senders'); either missing: the check is never started.
    QString urlAggiornamenti;
    HttpClient* httpAggiornamenti = nullptr;
    // The two pages; both must be given. Each makes a page that derives from CompositionPage
    // or QueuePage (interfaces/CompositionPage.h, QueuePage.h), and CommandHandler for the commands it takes.
    std::function<QWidget*(MainWindow&)> creaComposizione;
    std::function<QWidget*(MainWindow&)> creaCoda;
    // Opens a web or mailto address; false when it could not. Unset: QDesktopServices.
    std::function<bool(const QUrl&)> apri;
    // Whether a tray host shows our icon. Unset: QSystemTrayIcon::isSystemTrayAvailable.
    std::function<bool()> trayDisponibile;
    // The desktop bar (null: it could not be made) and its info box. Unset: no bar.
    std::function<DesktopBar*(MainWindow&)> creaStrip;
    std::function<void(CMainDlg&)> infoStrip;
};

// The main window: the two pages, the menu, the status bar, the notification icon, the connection
// timer, the preferences and the phone book. The program lives as long as its loop (CMainApp).
class CMainDlg : public QDialog, public MainWindow, public CommandHandler
{
    Q_OBJECT
public:
    static inline const QString kTitolo = QStringLiteral("Brevomatrix ver 1.4");
    // A function: the translator is installed after static initialisation.
    static QString tipIcona();
    static constexpr int kIdTimerConnessione = 2;

    CMainDlg(ServiziMain servizi, QWidget* proprietario = nullptr);
    ~CMainDlg() override;

    // Start-up steps, run once before the window is first shown (exec() calls it too).
    void inizializza();
    // Shut-down steps; run once, when the modal loop has ended (the destructor calls it too).
    void distruggi();
    bool inizializzato() const { return m_inizializzato; }
    // The orderly exit asked from outside (a signal, the end of the session), at any moment: a box
    // open at start-up is closed, and the window ends as "&Esci" ends it.
    void richiediChiusura();
    bool chiusuraRichiesta() const { return m_chiusuraRichiesta; }

    // The routing of every command: credentials range, own commands, active page, its windows.
    // True when someone handled it.
    bool comando(int id) override;
    bool gestisciComando(int id) override;
    bool comandoProprio(int id) const { return m_propri.contains(id); }

    // MainWindow: what the pages and the desktop bar ask of the window.
    QWidget* widget() override { return this; }
    Prompter& prompter() const override { return *m_servizi.prompter; }
    const Clock& clock() const override { return *m_servizi.clock; }
    Registry* registry() const override { return m_servizi.registro; }
    Credentials* credentials() const override { return m_servizi.credenziali; }
    DialUpLine* dialUpLine() const override { return m_servizi.linea; }
    CPreferenze& preferences() override { return preferenze; }
    CRubrica& phoneBook() override { return rubrica; }
    QString dataFolder() const override { return cartellaDati; }
    OpzioniInvio opzioniInvio() const override;
    TextCounters& counters() override { return contatori; }
    void showCompositionPage() override;
    bool checkCredentials(const QByteArray& provider, CSMS& messaggio) override;
    void exitProgram() override { accept(); }

    void AggiornaStrip();
    // Whether "Disconnetti automaticamente" can work here; clears it, with a warning, when not
    // (and stores the preferences again when asked and the answer came late).
    void ControllaDisconnessioneAuto(bool salvaPreferenze);
    bool AccodaDaStrip(const QByteArray& testo, const Cellulare& contatto) override;
    // Messages the command-line tool handed over while the program holds the folder, queued as the
    // composition page queues its own. Nothing when they were, else why not (none was queued).
    std::optional<QString> AccodaMessaggiEsterni(std::vector<CSMS>& messaggi);
    void AggiornaContatori() override;
    void SalvaConfigurazioneOra();
    void ModificaPreferenze();

    // The notification icon and the taskbar button.
    void AggiungiIcona();
    void RimuoviIcona();
    void MostraInTaskBar(bool on);
    void Mostra();
    void Nascondi();
    // Asked by a second start too, with the activation tokens its launcher gave it (Activation.h).
    void PortaInPrimoPiano(const QByteArray& tokenWayland = {}, const QByteArray& idAvvio = {});
    void ChiudiConConferma();
    // A modal dialog of the program is open over the main window.
    bool dialogoAperto() const;
    // Visible in the sense of the icon's double click: shown and not minimised.
    bool visibileDavvero() const override;
    static bool suWayland();
    // Whether a tray host shows our icon now.
    bool trayPresente() const;
    // Hiding is safe only while an icon can bring the window back.
    bool puoNascondersi() const;

    CPreferenze preferenze;
    CRubrica rubrica;
    QString cartellaDati;
    TextCounters contatori;
    bool controlloVersionePendente = true;
    bool segnalaNuovaVersione = false;
    bool opzioneM = false; // "-m" on the command line; nothing depends on it

    QTabWidget* pagine() const override { return m_pagine; }
    QWidget* paginaAttiva() const;
    CompositionPage* paginaComposizione() const override { return m_composizione; }
    QueuePage* paginaCoda() const override { return m_coda; }
    CInfoStatusBar* barraStato() const { return m_barra; }
    TrayIcon* icona() const { return m_icona; }
    DesktopBar* strip() const { return m_strip; }
    ConnectionTimer* timerConnessione() const { return m_timer; }
    VersionCheck* controlloVersione() const { return m_controllo; }
    // The help window and the announcement box, while open.
    QWidget* guida() const { return m_guida; }
    QWidget* annuncio() const { return m_annuncio; }
    const ServiziMain& servizi() const { return m_servizi; }
    QMenu* menuPrincipale(int posizione) const override; // the menu bar's popups, 0 "&Principale" ... 5 "&?"
    // The credentials submenu, which queuing for a provider with a login keeps up to date.
    CredentialsMenu* menuCredenziali() const { return m_menuCredenziali.get(); }

    // The update check as the connection timer starts it.
    void avviaControlloVersione();
    bool controlloPossibile() const;
    // The help window (F1 from either page).
    void Guida();
    void Info();
    void apriCollegamento(const QUrl& url);

Q_SIGNALS:
    void distrutto();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool nativeEvent(const QByteArray& tipo, void* messaggio, qintptr* risultato) override;

private:
    void costruisciMenu();
    void costruisciPropri();
    QString fileRubrica() const;
    // The phone book changed: written now, on a thread of its own, so that other tools see it.
    void rubricaModificata();
    void scriviRubrica();
    void distruggiStrip();
    void davantiIlDialogo();
    // Closes the modal dialogs open over the window, then the window.
    void chiudiAncheIDialoghi();

    ServiziMain m_servizi;
    QWidget* m_proprietario = nullptr;
    // Minimised on Wayland, as far as we know: Qt forgets the state at the compositor's next
    // configure, and xdg-shell never says when the window is back.
    bool m_minimizzataSuWayland = false;
    bool m_inizializzato = false;
    bool m_distrutto = false;
    bool m_chiusuraRichiesta = false;
    QHash<int, std::function<void()>> m_propri;
    QTabWidget* m_pagine = nullptr;
    QPointer<QWidget> m_paginaComposizione;
    QPointer<QWidget> m_paginaCoda;
    CompositionPage* m_composizione = nullptr;
    QueuePage* m_coda = nullptr;
    CInfoStatusBar* m_barra = nullptr;
    TrayIcon* m_icona = nullptr;
    DesktopBar* m_strip = nullptr;
    ConnectionTimer* m_timer = nullptr;
    VersionCheck* m_controllo = nullptr;
    std::unique_ptr<CredentialsMenu> m_menuCredenziali;
    QList<QMenu*> m_menu;
    QPointer<QWidget> m_guida;
    QPointer<QWidget> m_annuncio;
    // The newest form of the phone book not yet handed to the writer; whether one is due.
    QByteArray m_rubricaDaScrivere;
    bool m_rubricaDovuta = false;
    bool m_erroreRubricaDetto = false; // told once, until a write succeeds again
    // Last: waits, when the window goes, for a question to the connection manager in flight.
    BackgroundTask m_verificaLinea{*this};
    BackgroundTask m_scritturaRubrica{*this};
};
