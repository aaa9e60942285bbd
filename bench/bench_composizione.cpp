// Typing into the composition page inside the main window, offscreen: 200 keystrokes in the middle of
// a 100 KB text with the parts coloured, each timed with its repaint and the status bar's update.
// Beside it, in the same run, the bare text box with the same provider and text: what the page adds
// on every keystroke (the fit check, the rules check, the counters) is the difference.
#include "BancoFinestre.h"
#include "composition/widgets/CComposizionePage.h"
#include "composition/widgets/CTestoEdit.h"
#include "delivery/OnlineCheck.h"
#include "providers/CHttpProvider.h"
#include "queue/widgets/CCodaPage.h"
#include "records/Prompter.h"
#include "records/Registry.h"
#include "shell/widgets/CMainDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace banco;

QByteArray testoCampione(qsizetype size)
{
    static const char* parole[] = {"ciao", "come", "stai", "oggi", "domani", "partiamo", "per", "il", "mare"};
    QByteArray t;
    unsigned seme = 12345;
    while (t.size() < size) {
        seme = seme * 1103515245u + 12345u;
        t += parole[(seme >> 16) % (sizeof parole / sizeof *parole)];
        t += (seme >> 8) % 100 < 2 ? "\r\n" : " ";
    }
    t.truncate(size);
    return t;
}

// 200 keys at the middle of the box, each up to the end of its repaint and of what else it made
// the window paint; the median and the worst.
std::pair<double, double> scrivi(CTestoEdit& e)
{
    QTextCursor c = e.textCursor();
    c.setPosition(e.document()->characterCount() / 2);
    e.setTextCursor(c);
    QCoreApplication::processEvents();
    std::vector<double> v;
    const char* tasti = "nel mezzo del cammin di nostra vita ";
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&e, tasti[i % 36]);
        e.viewport()->repaint();
        QCoreApplication::processEvents();
        v.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return {mediana(v), *std::max_element(v.begin(), v.end())};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("settings.cfg")));
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write("1.4\r\n[Banco]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#page=p\r\n#okstring=OK\r\n"
                "#chars=160\r\ntesto=<testo>\r\n");
    }
    const QByteArray t = testoCampione(100'000);

    PrompterMuto prompter;
    Registry registro(dir.filePath(QStringLiteral("registry.ini")));
    Scollegato online;
    ServiziMain s;
    s.prompter = &prompter;
    s.registro = &registro;
    s.online = &online;
    s.trayDisponibile = [] { return false; };
    s.creaComposizione = [](MainWindow& m) -> QWidget* { return new CComposizionePage(m); };
    s.creaCoda = [](MainWindow& m) -> QWidget* { return new CCodaPage(m); };
    CMainDlg main(std::move(s));
    main.cartellaDati = dir.path();
    main.inizializza();
    main.show();
    auto* pagina = qobject_cast<CComposizionePage*>(main.pagine()->widget(0));
    pagina->testo()->impostaTesto(t);
    const auto [conPagina, peggioreConPagina] = scrivi(*pagina->testo());
    const int parti = main.contatori.numMessaggi;
    main.hide();

    CHttpProvider provider;
    provider.name = "Banco";
    provider.chars = 160;
    CSMS modello;
    modello.caratteriMax = 160;
    CTestoEdit box;
    box.resize(pagina->testo()->size());
    box.impostaRegole(&provider, modello, true);
    box.impostaTesto(t);
    box.show();
    const auto [soloBox, peggioreSoloBox] = scrivi(box);

    std::printf("typing 200 keys into 100 KB (%d parts), offscreen, each with its repaint (ms)\n", parti);
    std::printf("page in the main window: median %.2f worst %.2f | text box alone: median %.2f worst %.2f | "
                "page / box %.2f\n",
                conPagina, peggioreConPagina, soloBox, peggioreSoloBox, conPagina / soloBox);
    const bool ok = conPagina <= 16.0;
    std::printf("goal: median within one frame (16 ms): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
