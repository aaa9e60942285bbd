#pragma once

#include "queue/widgets/QueueModel.h"
#include "shell/widgets/interfaces/CommandHandler.h"
#include "shell/widgets/interfaces/CompositionPage.h"
#include "shell/widgets/interfaces/QueuePage.h"

#include <QList>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <memory>

class QueueStore;
class CCodaTree;
class Dispatcher;
class MainWindow;
class QCheckBox;
class QMenu;
class QPushButton;

// The page "Messaggi in attesa": the queue as a tree, the button that starts a delivery and the
// four delivery options. It owns the two lists and the dispatcher; its window loads the files
// when it is made and writes them when it goes.
class CCodaPage : public QWidget, public QueuePage, public CommandHandler
{
    Q_OBJECT
public:
    using Elemento = QueueModel::Elemento;

    // The context menus, by the number they always had.
    enum Menu
    {
        MenuInAttesa = 147,
        MenuSpediti = 149,
        MenuRadiceSpediti = 150,
        MenuRadiceInAttesa = 151,
    };
    struct VoceMenu
    {
        int id;            // 0: separator
        const char* testo; // the source text, shown through tr()
    };
    static QList<VoceMenu> vociMenu(Menu menu);

    explicit CCodaPage(MainWindow& main);
    ~CCodaPage() override;

    void AggiungiMessaggio(CSMS& messaggio) override;
    void InviaOra() override;
    void aggiornaControlli() override;
    void chiudi() override;
    bool gestisciComando(int id) override;

    // The commands.
    void EliminaSelezionati();
    void AbilitaTutti(bool abilita);
    void EliminaTuttiInAttesa();
    void EliminaTuttiInviati();
    void EliminaPrecedenti();
    void Reinvia();
    void Modifica(bool rimuovi);
    void EsportaSelezionati();
    void EsportaLista();

    void OnDoppioClic(const Elemento& e);
    void OnClicDestro(const Elemento& e, const QPoint& puntoSchermo);

    // The four check boxes and the preferences they are bound to.
    void toControls();
    void fromControls();

    // Waits until the exports asked for have been written (their failures are told after).
    bool attendiEsportazioni(int timeoutMs = 30'000);

    // How a context menu is shown; a test puts its own here to read the menu instead.
    std::function<void(QMenu& menu, const QPoint& punto)> mostraMenu;

    QueueStore& coda() { return *m_coda; }
    Dispatcher& dispatcher() { return *m_dispatcher; }
    CCodaTree* albero() const { return m_albero; }
    QueueModel* modello() const { return m_modello.get(); }
    QPushButton* pulsanteInviaOra() const { return m_inviaOra; }
    QCheckBox* boxSecondoOrario() const { return m_secondoOrario; }
    QCheckBox* boxDisconnetti() const { return m_disconnetti; }
    QCheckBox* boxNoErrori() const { return m_noErrori; }
    QCheckBox* boxAppenaConnesso() const { return m_appenaConnesso; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void costruisci();
    void creaImmagini();
    // Text export of the chosen messages into a file the user names.
    void esporta(bool lista);
    // Removes the messages of one list for which pred holds; those being delivered stay.
    template <class Pred>
    void rimuoviDa(int radice, Pred pred);

    MainWindow& m_main;
    std::unique_ptr<QueueStore> m_coda;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<QueueModel> m_modello;
    CCodaTree* m_albero = nullptr;
    QPushButton* m_inviaOra = nullptr;
    QCheckBox* m_secondoOrario = nullptr;
    QCheckBox* m_disconnetti = nullptr;
    QCheckBox* m_noErrori = nullptr;
    QCheckBox* m_appenaConnesso = nullptr;
    QThreadPool m_scritture; // the exports' files
    bool m_chiusa = false;
};
