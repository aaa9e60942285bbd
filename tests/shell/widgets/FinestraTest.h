#pragma once

#include "common/GuiTestMain.h"
#include "composition/widgets/CComposizionePage.h"
#include "delivery/OnlineCheck.h"
#include "queue/widgets/CCodaPage.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/interfaces/CommandHandler.h"

#include <QApplication>
#include <QList>
#include <QWidget>

// The two pages as the program's main() makes them, where a test gives none of its own.
inline void conLePagine(ServiziMain& s)
{
    if (!s.creaComposizione)
        s.creaComposizione = [](MainWindow& m) -> QWidget* { return new CComposizionePage(m); };
    if (!s.creaCoda)
        s.creaCoda = [](MainWindow& m) -> QWidget* { return new CCodaPage(m); };
}

class OnlineFinto : public OnlineCheck
{
public:
    bool connesso() override { return on; }
    bool on = false;
};

// A window inside a page that takes part in the routing and notes what it was offered.
class Sonda : public QWidget, public CommandHandler
{
public:
    using QWidget::QWidget;
    bool gestisciComando(int id) override
    {
        ricevuti.append(id);
        return false;
    }
    QList<int> ricevuti;
};
