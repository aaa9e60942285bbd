#pragma once

#include "common/GuiTestMain.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs what the test does inside a modal dialog once that dialog is up; the dialog must be closed
// by what it does, or by the test's time-out.
template <class Dialog>
void quandoAperto(std::function<void(Dialog*)> passo, int tentativi = 200)
{
    QTimer::singleShot(10, [passo, tentativi] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (d && d->isVisible())
            passo(d);
        else if (tentativi > 0)
            quandoAperto<Dialog>(passo, tentativi - 1);
    });
}
