// The queue page with 100,000 pending and 100,000 sent messages, offscreen: the start-up until the
// page is shown, against loading the same two files alone (what `queue load-check` does) in the
// same run; adding one message with the pending branch open; enabling every pending message; adding
// one while the files are rewritten; deleting every pending message; scrolling the open tree from
// top to bottom, page by page, each page painted. No command waits over 16 ms.
// For the whole process: time 'brevomatrix-cli --dir DIR queue load-check' against
//        bench_codapage --avvio DIR   (DIR made with --prepara).
// Usage: bench_codapage [MESSAGES]            the figures, checked against the goals
//        bench_codapage --avvio DIR           one start-up on DIR's files, for timing the whole process
//        bench_codapage --prepara DIR [N]     write N pending and N sent messages into DIR
#include "BancoFinestre.h"
#include "composition/widgets/CComposizionePage.h"
#include "delivery/OnlineCheck.h"
#include "queue/widgets/CCodaPage.h"
#include "queue/widgets/CCodaTree.h"
#include "queue/widgets/QueueModel.h"
#include "records/Clock.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"
#include "records/Registry.h"
#include "shell/widgets/CMainDlg.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The process's resident memory now, from the kernel's own account.
qint64 residente()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& riga : f.readAll().split('\n')) {
        if (riga.startsWith("VmRSS:"))
            return riga.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

using namespace banco;

constexpr qint32 kOra = 1'900'000'000;

void prepara(const QString& dir, int n)
{
    PrompterMuto p;
    QueueStore s(dir);
    CSMS m;
    m.destinatario.nome = "Mario Rossi";
    m.destinatario.prefissoInt = "39";
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    m.provider = "Blu";
    m.argomento = "Saluti";
    m.testo = "Ciao, ci vediamo domani alle dieci davanti alla stazione.";
    for (int i = 0; i < n; ++i) {
        m.orario = kOra + i; // already in order, as the program writes them
        m.stato = i % 7 ? CSMS::InAttesa : CSMS::Disabilitato;
        s.listaInAttesa.push_back(m);
        m.orario = kOra - n + i;
        m.stato = CSMS::Spedito;
        s.listaSpediti.push_back(m);
    }
    if (!s.SalvaCode(p))
        std::fprintf(stderr, "bench_codapage: cannot write the files in %s\n", qPrintable(dir));
}

struct Finestra
{
    PrompterMuto prompter;
    Scollegato online;
    std::unique_ptr<Registry> registro;
    std::unique_ptr<CMainDlg> main;

    explicit Finestra(const QString& dir)
    {
        registro = std::make_unique<Registry>(dir + QStringLiteral("/registry.ini"));
        ServiziMain s;
        s.prompter = &prompter;
        s.registro = registro.get();
        s.online = &online;
        s.clock = &Clock::current();
        s.trayDisponibile = [] { return false; };
        s.creaComposizione = [](MainWindow& m) -> QWidget* { return new CComposizionePage(m); };
        s.creaCoda = [](MainWindow& m) -> QWidget* { return new CCodaPage(m); };
        main = std::make_unique<CMainDlg>(std::move(s));
        main->cartellaDati = dir;
        main->inizializza();
        main->pagine()->setCurrentIndex(1);
        main->show();
        QCoreApplication::processEvents();
        pagina().albero()->viewport()->repaint();
    }
    CCodaPage& pagina() { return *qobject_cast<CCodaPage*>(main->pagine()->widget(1)); }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir casa;
    banco::casaPrivata(casa);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() >= 3 && args[1] == QLatin1String("--prepara")) {
        prepara(args[2], args.size() > 3 ? args[3].toInt() : 100'000);
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--avvio")) {
        Finestra f(args[2]);
        // The page is shown: the run of the program would go on here. What the exit costs (the two
        // files written) is not start-up.
        std::_Exit(f.pagina().modello()->rowCount(f.pagina().modello()->indiceRadice(0)) > 0 ? 0 : 1);
    }

    const int n = args.size() > 1 ? args[1].toInt() : 100'000;
    QTemporaryDir dir;
    prepara(dir.path(), n);
    int status = 0;
    const auto verifica = [&status](const char* cosa, double valore, double obiettivo, const char* unita) {
        const bool ok = valore <= obiettivo;
        std::printf("%-44s %9.2f %s (goal <= %g %s)%s\n", cosa, valore, unita, obiettivo, unita,
                    ok ? "" : "  MISSED");
        if (!ok)
            status = 1;
    };

    // Loading alone, as `queue load-check` does: the floor of the start-up.
    std::vector<double> carica, avvio;
    for (int i = 0; i < 3; ++i) {
        PrompterMuto p;
        QElapsedTimer t;
        t.start();
        QueueStore s(dir.path());
        s.CaricaCode(p, false);
        carica.push_back(ms(t));
    }
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        auto f = std::make_unique<Finestra>(dir.path());
        avvio.push_back(ms(t));
        f.reset(); // the exit (both files written) is outside the figure
    }
    const double mAvvio = mediana(avvio), mCarica = mediana(carica);
    std::printf("%d + %d messages: loading alone %.1f ms, start-up to the page shown %.1f ms = %.2fx\n", n, n,
                mCarica, mAvvio, mAvvio / mCarica);
    verifica("start-up, page shown", mAvvio, 1000, "ms");

    Finestra f(dir.path());
    CCodaPage& pagina = f.pagina();
    CCodaTree* albero = pagina.albero();
    albero->espandi({0, nullptr, -1}, true);
    QCoreApplication::processEvents();
    albero->viewport()->repaint();

    std::vector<double> aggiunte;
    const auto aggiungi = [&](int i) {
        CSMS m;
        m.destinatario.nome = "Nuovo";
        m.provider = "Blu";
        m.testo = "aggiunto";
        m.orario = kOra + (i * 7919) % n; // somewhere in the middle of the queue
        QElapsedTimer t;
        t.start();
        pagina.AggiungiMessaggio(m);
        QCoreApplication::processEvents(); // an open branch is laid out again here
        albero->viewport()->repaint();
        aggiunte.push_back(ms(t));
    };
    for (int i = 0; i < 50; ++i)
        aggiungi(i);
    verifica("add one message, pending branch open (median)", mediana(aggiunte), 5, "ms");
    // The same with the branch closed, as the page starts: the view then lays out nothing.
    albero->espandi({0, nullptr, -1}, false);
    QCoreApplication::processEvents();
    aggiunte.clear();
    for (int i = 50; i < 100; ++i)
        aggiungi(i);
    std::printf("  with the pending branch closed: %.2f ms (median)\n", mediana(aggiunte));
    albero->espandi({0, nullptr, -1}, true);
    QCoreApplication::processEvents();

    // What the user waits for: the command, and every stop of the window's thread after it while
    // the files catch up (the quiet rewrite comes 2 to 4 s after the last change). A timer ticking
    // every millisecond on that thread sees each stop as a gap between two ticks.
    QElapsedTimer orologio;
    orologio.start();
    qint64 ultimo = 0, buco = 0;
    QTimer battito;
    battito.setInterval(1);
    QObject::connect(&battito, &QTimer::timeout, [&] {
        const qint64 ora = orologio.nsecsElapsed();
        buco = std::max(buco, ora - ultimo);
        ultimo = ora;
    });
    battito.start();
    const auto attendi = [&](int msTotali) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < msTotali)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    const auto fermoMassimo = [&](const std::function<void()>& comando, int dopoMs) {
        attendi(50);
        ultimo = orologio.nsecsElapsed();
        buco = 0;
        comando();
        albero->viewport()->repaint();
        const double durata = double(orologio.nsecsElapsed() - ultimo) / 1e6;
        ultimo = orologio.nsecsElapsed();
        buco = 0;
        attendi(dopoMs);
        return std::pair(durata, double(buco) / 1e6);
    };
    std::vector<double> abilita, fermi;
    for (int i = 0; i < 3; ++i) {
        pagina.AbilitaTutti(false);
        const auto [durata, fermo] = fermoMassimo([&] { pagina.AbilitaTutti(true); }, 4500);
        abilita.push_back(durata);
        fermi.push_back(fermo);
    }
    verifica("enable all pending (median)", mediana(abilita), 200, "ms");
    verifica("  then the longest stop of the window (worst)", *std::max_element(fermi.begin(), fermi.end()),
             16, "ms");
    {
        CSMS m;
        m.provider = "Blu";
        m.testo = "uno solo";
        m.orario = kOra;
        // Long enough for the quiet rewrite, which waits fifty times what the last one cost.
        const QString pendingFile = dir.filePath(QStringLiteral("codaSMS.dat"));
        const QDateTime scritto = QFileInfo(pendingFile).lastModified();
        const auto [durata, fermo] = fermoMassimo([&] { pagina.AggiungiMessaggio(m); }, 20'000);
        std::printf(
            "add one message: %.2f ms, then the longest stop of the window %.2f ms (files rewritten: %s)\n",
            durata, fermo, QFileInfo(pendingFile).lastModified() != scritto ? "yes" : "no");
        verifica("  the window's longest stop after adding one", fermo, 16, "ms");
        // Told, not held to a goal: what the running page keeps once the writer has rewritten the
        // files (the lists, the rows, the files' bytes if they stayed for the next rewrite).
        std::printf("resident after the rewrite: %.0f MB, %.0f bytes a message\n", double(residente()) / 1e6,
                    double(residente()) / double(2 * n));
    }
    {
        // A command given while the writer rewrites both files (here asked for at once, as a change
        // the journal cannot name asks): it must not wait for the rewrite to end.
        QueueStore& coda = pagina.coda();
        std::vector<double> attese;
        for (int i = 0; i < 10; ++i) {
            attendi(50);
            coda.Modificato();
            QThread::msleep(2 + 3 * (i % 4)); // the rewrite has started, at different points
            CSMS m;
            m.provider = "Blu";
            m.testo = "durante la riscrittura";
            m.orario = kOra + i;
            QElapsedTimer t;
            t.start();
            pagina.AggiungiMessaggio(m);
            attese.push_back(ms(t));
            coda.scriviOra(); // the files caught up before the next round
        }
        std::printf("add one message while the files are rewritten: %.2f ms median, %.2f ms worst\n",
                    mediana(attese), *std::max_element(attese.begin(), attese.end()));
        verifica("  while the files are rewritten (worst)", *std::max_element(attese.begin(), attese.end()),
                 16, "ms");
    }
    {
        const qint64 prima = QFileInfo(dir.filePath(QStringLiteral("codaSMS.journal"))).size();
        const auto [durata, fermo] = fermoMassimo([&] { pagina.EliminaTuttiInAttesa(); }, 1000);
        std::printf(
            "delete all pending: %.2f ms, %lld bytes more in the journal, then the longest stop %.2f ms\n",
            durata, QFileInfo(dir.filePath(QStringLiteral("codaSMS.journal"))).size() - prima, fermo);
        verifica("delete all pending", durata, 16, "ms");
    }

    albero->espandi({1, nullptr, -1}, true);
    QCoreApplication::processEvents();
    QScrollBar* barra = albero->verticalScrollBar();
    barra->setValue(0);
    albero->viewport()->repaint();
    std::vector<double> pagine;
    while (barra->value() < barra->maximum()) {
        QElapsedTimer t;
        t.start();
        barra->triggerAction(QAbstractSlider::SliderPageStepAdd);
        albero->viewport()->repaint();
        pagine.push_back(ms(t));
    }
    std::printf("scrolling %zu pages of %d rows\n", pagine.size(), barra->pageStep());
    verifica("scroll one page (median)", mediana(pagine), 16, "ms");
    verifica("scroll one page (worst)", *std::max_element(pagine.begin(), pagine.end()), 16, "ms");
    std::fflush(stdout);
    std::_Exit(status);
}
