#pragma once

#include "common/TestEnvironment.h"
#include "delivery/ControlloOnline.h"
#include "shell/widgets/Comandi.h"

#include <QApplication>
#include <QList>
#include <QWidget>

// Widget tests need a QApplication; the rest of the set-up is every test's.
#define BREVO_GUI_TEST_MAIN(TestObject)                                                                      \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        testenv::setUp();                                                                                    \
        QApplication app(argc, argv);                                                                        \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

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
