#pragma once

#include "shell/widgets/Comandi.h"
#include "shell/widgets/Pagine.h"

#include <QWidget>

#include <memory>

class CCodaStore;
class CDispatcher;
class CMainDlg;
class QLabel;

// Stands where the queue page goes until it exists, with its duties at start-up and shut-down:
// it loads the two queue files and keeps them written while the program runs, delivers on
// "Invia ora!", counts delivered messages and writes the files when its window goes.
class CPaginaCodaProvvisoria : public QWidget, public PaginaCoda, public GestoreComandi
{
    Q_OBJECT
public:
    explicit CPaginaCodaProvvisoria(CMainDlg& main);
    ~CPaginaCodaProvvisoria() override;

    void AggiungiMessaggio(CSMS& messaggio) override;
    void InviaOra() override;
    void aggiornaControlli() override;
    void chiudi() override;
    bool gestisciComando(int id) override;

    CCodaStore& coda() { return *m_coda; }
    CDispatcher& dispatcher() { return *m_dispatcher; }

private:
    CMainDlg& m_main;
    std::unique_ptr<CCodaStore> m_coda;
    std::unique_ptr<CDispatcher> m_dispatcher;
    QLabel* m_nota = nullptr;
    bool m_chiusa = false;
};
