#pragma once

#include "common/GuiTestMain.h"
#include "delivery/ControlloOnline.h"
#include "shell/widgets/Comandi.h"

#include <QApplication>
#include <QList>
#include <QWidget>

class OnlineFinto : public ControlloOnline
{
public:
    bool connesso() override { return on; }
    bool on = false;
};

// A window inside a page that takes part in the routing and notes what it was offered.
class Sonda : public QWidget, public GestoreComandi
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
