/*
 * Decides from argv and the environment, before QApplication exists, whether the start ends on the
 * terminal and which platform Qt gets. main calls rispostaSenzaFinestre first and leaves with its
 * code if there is one; then it puts the answer of piattaformaPredefinita in the environment and
 * keeps a DisplayGuard alive while QApplication is built. Both the early check and the guard's
 * handler end in senzaSchermo, so a missing and an unreachable display are reported alike.
 */
#include "app/CommandLine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <cstdio>
#include <unistd.h>

namespace commandLine {

namespace {

// The result is in the locale's encoding, ready for stdio. Without an installed translator, as
// before QApplication, translate() returns the source text.
QByteArray testo(const char* s)
{
    return QCoreApplication::translate("RigaDiComando", s).toLocal8Bit();
}

void stampaAiuto()
{
    const QByteArray aiuto =
        testo("Uso: brevomatrix [--dir DIR | --user-dir]\n"
              "\n"
              "Spezza i testi lunghi in SMS e li invia tramite gateway web o di posta.\n"
              "\n"
              "Cartella dei dati (Rubrica.dat, codaSMS.dat, sentSMS.dat, settings.cfg):\n"
              "  --dir DIR     lavora nella cartella DIR, che deve esistere\n"
              "  --user-dir    lavora in $XDG_DATA_HOME/brevomatrix (~/.local/share/brevomatrix),\n"
              "                qualunque sia la cartella corrente; è l'avvio dal menu\n"
              "  senza le due: la cartella corrente se contiene già i file del programma,\n"
              "                altrimenti $XDG_DATA_HOME/brevomatrix (creata con permessi 0700).\n"
              "  Una cartella senza settings.cfg riceve l'esempio commentato, mai sovrascritto.\n"
              "\n"
              "Sessione Wayland: se c'è anche XWayland (DISPLAY impostato) il programma usa X11,\n"
              "  dove Zelvabar si aggancia al bordo dello schermo e la finestra si riporta davanti;\n"
              "  senza XWayland usa Wayland, e Zelvabar è una finestra normale. Si sceglie con\n"
              "  --platform wayland (o xcb) oppure con la variabile QT_QPA_PLATFORM.\n"
              "\n"
              "  --help        mostra questo aiuto\n"
              "  --version     mostra la versione\n"
              "\n"
              "Esce con 0 alla chiusura normale, 1 se qualcosa non è riuscito o non c'è uno schermo,\n"
              "2 per un errore d'uso. Per gli script c'è brevomatrix-cli (vedi brevomatrix-cli --help).\n");
    std::fputs(aiuto.constData(), stdout);
}

// The platforms that need a display server: the default one (xcb) and wayland. Any other one
// (offscreen, vnc, eglfs...) is left to Qt.
bool piattaformaConSchermo(int argc, char** argv)
{
    const QByteArray piattaforma = piattaformaScelta(argc, argv);
    if (piattaforma.isEmpty())
        return true;
    for (const QByteArray& p : piattaforma.split(';')) {
        const QByteArray nome = p.left(p.indexOf(':'));
        if (nome != "xcb" && !nome.startsWith("wayland"))
            return false;
    }
    return true;
}

void senzaSchermo()
{
    const QByteArray display = qgetenv("DISPLAY");
    // QByteArray has no arg(), so replace() puts the display's name in: DISPLAY=:7 gives "lo
    // schermo :7".
    const QByteArray riga =
        display.isEmpty()
            ? testo("brevomatrix: nessuno schermo grafico (DISPLAY non impostato); dal terminale si usa "
                    "brevomatrix-cli")
            : testo("brevomatrix: impossibile aprire lo schermo %1; dal terminale si usa brevomatrix-cli")
                  .replace("%1", display);
    std::fprintf(stderr, "%s\n", riga.constData());
}

// Shared by gestore and DisplayGuard, so guards must not overlap: a second one would store gestore
// here, and gestore would then call itself without end.
QtMessageHandler precedente = nullptr;

void gestore(QtMsgType tipo, const QMessageLogContext& contesto, const QString& messaggio)
{
    // Returning from a fatal message would let Qt abort, so this branch must not return; stderr is
    // unbuffered, so the line is out before _exit.
    if (tipo == QtFatalMsg) {
        senzaSchermo();
        // Nothing of the program exists yet: no file to write, no lock to release.
        ::_exit(1);
    }
    if (precedente)
        precedente(tipo, contesto, messaggio);
}

} // namespace

QByteArray piattaformaScelta(int argc, char** argv)
{
    QByteArray piattaforma = qgetenv("QT_QPA_PLATFORM");
    // The value after --dir is skipped, so in "--dir --platform wayland" no platform is chosen.
    // The last choice wins over earlier ones and over the environment; a --platform with no word
    // after it is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-platform" || a == "--platform")
            piattaforma = argv[i + 1];
        else if (a == "--dir")
            ++i;
    }
    return piattaforma;
}

// Must run before main sets QT_QPA_PLATFORM, which piattaformaScelta would take for the user's
// choice. A variable set but empty counts as unset.
QByteArray piattaformaPredefinita(int argc, char** argv)
{
    if (!piattaformaScelta(argc, argv).isEmpty() || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return qEnvironmentVariableIsEmpty("DISPLAY") ? QByteArrayLiteral("wayland") : QByteArrayLiteral("xcb");
}

std::optional<int> rispostaSenzaFinestre(int argc, char** argv)
{
    // Help comes before the display check, so it works without a screen.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h") {
            stampaAiuto();
            return 0;
        }
        if (a == "--dir")
            ++i; // its value is a folder's name, whatever it looks like
    }
    if (piattaformaConSchermo(argc, argv) && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        senzaSchermo();
        return 1;
    }
    return std::nullopt;
}

DisplayGuard::DisplayGuard()
{
    precedente = qInstallMessageHandler(gestore);
}

DisplayGuard::~DisplayGuard()
{
    qInstallMessageHandler(precedente);
}

} // namespace commandLine
