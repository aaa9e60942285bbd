#include "desktopbar/widgets/CStripInfoDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CStripInfoDlg::CStripInfoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("stripInfo"));
    setWindowTitle(QStringLiteral("Zelvabar"));
    auto* layout = new QVBoxLayout(this);
    const char* const paragrafi[] = {
        "Zelvabar è nata una sera in cui il programma era chiuso e serviva mandare soltanto due righe: "
        "aprire tutta la finestra per così poco sembrava troppo.",
        "Così è arrivata questa barra sottile, sempre lì sul bordo dello schermo, con un destinatario, "
        "una riga di testo e un pulsante.",
        "Il nome viene dalla tartaruga del giardino di casa: lenta, paziente, ma arriva sempre dove "
        "deve arrivare, proprio come i messaggi in coda.",
        "Se la barra ti è d'intralcio puoi nasconderla in automatico dal suo menu, oppure spegnerla "
        "nelle preferenze di Brevomatrix.",
    };
    for (const char* p : paragrafi) {
        auto* testo = new QLabel(QString::fromUtf8(p), this);
        testo->setWordWrap(true);
        layout->addWidget(testo);
    }
    auto* bottoni = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    bottoni->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(bottoni, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(bottoni);
    // Wide enough for the paragraphs to read as paragraphs, not as a column of words.
    setMinimumWidth(fontMetrics().averageCharWidth() * 48);
}
