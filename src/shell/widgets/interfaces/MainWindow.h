#pragma once

#include <QByteArray>
#include <QString>

class CPreferenze;
class CRubrica;
class CSMS;
class Cellulare;
class Clock;
class Credentials;
class DialUpLine;
class QueuePage;
class CompositionPage;
class Prompter;
class QMenu;
class QTabWidget;
class QWidget;
class Registry;
struct OpzioniInvio;
struct TextCounters;

// What a page, or the desktop bar, may ask of the main window. The pages are built by the program's
// main() and handed to the window through factories; they know the window only through this, so
// that their rooms sit below the window's and a test may host them in any window that answers.
class MainWindow
{
public:
    virtual ~MainWindow() = default;

    // The window itself: the owner of the pages' boxes, and the context of connections that must
    // not outlive it.
    virtual QWidget* widget() = 0;

    // The outside world, as main() gave it to the window.
    virtual Prompter& prompter() const = 0;
    virtual const Clock& clock() const = 0;
    virtual Registry* registry() const = 0;       // null: nothing is remembered between runs
    virtual Credentials* credentials() const = 0; // null: no stored logins
    virtual DialUpLine* dialUpLine() const = 0;

    // What the window keeps for the whole run.
    virtual CPreferenze& preferences() = 0;
    virtual CRubrica& phoneBook() = 0;
    virtual QString dataFolder() const = 0;
    // The preferences a delivery run reads, as they are now.
    virtual OpzioniInvio opzioniInvio() const = 0;

    // The status bar's numbers about the text, and showing them as they are now.
    virtual TextCounters& counters() = 0;
    virtual void AggiornaContatori() = 0;

    // The two pages, each as the other one and the bar see it; null while it is not there.
    virtual CompositionPage* paginaComposizione() const = 0;
    virtual QueuePage* paginaCoda() const = 0;
    virtual QTabWidget* pagine() const = 0;
    // The composition page becomes the visible one.
    virtual void showCompositionPage() = 0;

    // The menu bar's popups, 0 "&Principale" ... 5 "&?"; null before the menu exists.
    virtual QMenu* menuPrincipale(int posizione) const = 0;
    // The routing of a command, as the menu routes it; true when someone handled it.
    virtual bool comando(int id) = 0;

    // The login of a provider that needs one, into the message; asked for when none is stored.
    // False: the message must not be queued.
    virtual bool checkCredentials(const QByteArray& provider, CSMS& messaggio) = 0;
    // The desktop bar's "Accoda!": one text for one contact, queued as the window's template says.
    virtual bool AccodaDaStrip(const QByteArray& testo, const Cellulare& contatto) = 0;
    // Shown and not minimised.
    virtual bool visibileDavvero() const = 0;
    // The program ends, as "&Esci" ends it.
    virtual void exitProgram() = 0;
};
