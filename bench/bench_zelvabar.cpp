// The main window as the program builds it (the composition page with its phone-book list, the
// queue page, the desktop bar), offscreen, with 10,000 contacts and 100,000 pending + 100,000 sent
// messages: the start-up until the window and the bar are shown, against loading the same three
// files alone in the same run (what `queue load-check` and `phonebook list` do); deleting 1,000
// selected contacts of the 10,000 from the list; adding one contact; the bar's recipient box with
// 30,000 contacts, rebuilt and opened.
// Usage: bench_zelvabar                        the figures, checked against the goals
//        bench_zelvabar --avvio DIR            one start-up on DIR's files, for timing the whole process
//        bench_zelvabar --prepara DIR [C] [M]  write C contacts, M pending and M sent messages into DIR
#include "BancoFinestre.h"
#include "composition/widgets/CComposizionePage.h"
#include "delivery/OnlineCheck.h"
#include "desktopbar/widgets/CStripDlg.h"
#include "phonebook/widgets/CRubricaList.h"
#include "queue/widgets/CCodaPage.h"
#include "records/CRubrica.h"
#include "records/Clock.h"
#include "records/ContactEditor.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"
#include "records/Registry.h"
#include "shell/widgets/CMainDlg.h"
#include "shell/widgets/interfaces/CommandHandler.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace banco;

// What the contact editor gives when the user types a contact and confirms.
class EditorPronto : public ContactEditor
{
public:
    explicit EditorPronto(int n) : m_n(n) {}
    bool edit(Cellulare& c, const QString&) override
    {
        c.nome = "Nuovo " + QByteArray::number(m_n);
        c.prefissoInt = "39";
        c.prefissoOp = "347";
        c.numero = "7654321";
        return true;
    }

private:
    int m_n;
};

constexpr qint32 kOra = 1'900'000'000;

QByteArray parola(QRandomGenerator& g, int minimo, int massimo)
{
    QByteArray out;
    const int n = minimo + int(g.bounded(massimo - minimo + 1));
    for (int i = 0; i < n; ++i)
        out.append(char((i == 0 && g.bounded(4) != 0 ? 'A' : 'a') + g.bounded(26)));
    return out;
}

// Names as people type them: mixed letter case, some repeated, in no order.
void scriviRubrica(const QString& file, int n)
{
    PrompterMuto p;
    CRubrica r;
    QRandomGenerator g(17);
    for (int i = 0; i < n; ++i) {
        Cellulare c;
        c.nome = g.bounded(20) == 0 ? QByteArray("Mario Rossi") : parola(g, 3, 9) + ' ' + parola(g, 4, 10);
        c.descrizione = g.bounded(2) ? parola(g, 4, 12) : QByteArray();
        c.prefissoInt = "39";
        c.prefissoOp = "3" + QByteArray::number(40 + g.bounded(60));
        c.numero = QByteArray::number(1'000'000 + g.bounded(8'999'999));
        r.AggiungiContatto(c);
    }
    if (!r.SalvaRubrica(file, QStringLiteral("sm2"), p))
        std::fprintf(stderr, "bench_zelvabar: cannot write %s\n", qPrintable(file));
}

void prepara(const QString& dir, int contatti, int messaggi)
{
    PrompterMuto p;
    scriviRubrica(dir + QStringLiteral("/Rubrica.dat"), contatti);
    QueueStore s(dir);
    CSMS m;
    m.destinatario.nome = "Mario Rossi";
    m.destinatario.prefissoInt = "39";
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    m.provider = "Blu";
    m.argomento = "Saluti";
    m.testo = "Ciao, ci vediamo domani alle dieci davanti alla stazione.";
    for (int i = 0; i < messaggi; ++i) {
        m.orario = kOra + i;
        m.stato = i % 7 ? CSMS::InAttesa : CSMS::Disabilitato;
        s.listaInAttesa.push_back(m);
        m.orario = kOra - messaggi + i;
        m.stato = CSMS::Spedito;
        s.listaSpediti.push_back(m);
    }
    if (!s.SalvaCode(p))
        std::fprintf(stderr, "bench_zelvabar: cannot write the queue files in %s\n", qPrintable(dir));
    QFile cfg(dir + QStringLiteral("/settings.cfg"));
    if (cfg.open(QIODevice::WriteOnly))
        cfg.write("1.4\r\n[Blu]\r\n#mode=HTTPGET\r\n#address=127.0.0.1\r\n#page=send\r\n#okstring=OK\r\n"
                  "#chars=160\r\ntext=<testo>\r\n");
}

struct Finestra
{
    PrompterMuto prompter;
    Scollegato online;
    std::unique_ptr<Registry> registro;
    std::unique_ptr<CMainDlg> main;

    explicit Finestra(const QString& dir)
    {
        QDir::setCurrent(dir); // settings.cfg is read from the current folder
        registro = std::make_unique<Registry>(dir + QStringLiteral("/registry.ini"));
        ServiziMain s;
        s.prompter = &prompter;
        s.registro = registro.get();
        s.online = &online;
        s.clock = &Clock::current();
        s.trayDisponibile = [] { return false; };
        s.creaComposizione = [](MainWindow& m) -> QWidget* { return new CComposizionePage(m); };
        s.creaCoda = [](MainWindow& m) -> QWidget* { return new CCodaPage(m); };
        s.creaStrip = [](MainWindow& m) -> DesktopBar* { return new CStripDlg(m); };
        main = std::make_unique<CMainDlg>(std::move(s));
        main->cartellaDati = dir;
        main->inizializza();
        main->show();
        QCoreApplication::processEvents();
        main->repaint();
        if (CStripDlg* b = strip())
            b->repaint();
    }
    CStripDlg* strip() const { return dynamic_cast<CStripDlg*>(main->strip()); }
    CRubricaList* lista() const
    {
        return qobject_cast<CComposizionePage*>(main->pagine()->widget(0))->lista();
    }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir casa;
    banco::casaPrivata(casa);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() >= 3 && args[1] == QLatin1String("--prepara")) {
        prepara(args[2], args.size() > 3 ? args[3].toInt() : 10'000,
                args.size() > 4 ? args[4].toInt() : 100'000);
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("--avvio")) {
        Finestra f(args[2]);
        // Shown: the run of the program would go on here. The exit (the files written) is not start-up.
        const CStripDlg* b = f.strip();
        // Nothing changed: the journal this run opened goes, so that the next run starts as after
        // a clean exit rather than with a journal to apply.
        QFile::remove(QDir(args[2]).filePath(QStringLiteral("codaSMS.journal")));
        std::_Exit(b && b->destinatari()->count() > 0 ? 0 : 1);
    }

    int status = 0;
    const auto verifica = [&status](const char* cosa, double valore, double obiettivo, const char* unita) {
        const bool ok = valore <= obiettivo;
        std::printf("%-52s %9.2f %s (goal <= %g %s)%s\n", cosa, valore, unita, obiettivo, unita,
                    ok ? "" : "  MISSED");
        if (!ok)
            status = 1;
    };

    QTemporaryDir dir;
    prepara(dir.path(), 10'000, 100'000);
    const QString cartella = dir.path();

    // Loading alone: the floor of the start-up.
    std::vector<double> carica, avvio;
    for (int i = 0; i < 3; ++i) {
        PrompterMuto p;
        QElapsedTimer t;
        t.start();
        QueueStore s(cartella);
        s.CaricaCode(p, false);
        CRubrica r;
        r.CaricaRubrica(cartella + QStringLiteral("/Rubrica.dat"), QStringLiteral("dat"), p);
        carica.push_back(ms(t));
    }
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        auto f = std::make_unique<Finestra>(cartella);
        avvio.push_back(ms(t));
        // What the exit costs (the files written) is not start-up; nothing was changed here.
        f->main->hide();
    }
    const double mCarica = mediana(carica), mAvvio = mediana(avvio);
    std::printf("10,000 contacts, 100,000 + 100,000 messages: loading alone %.1f ms, start-up %.1f ms\n",
                mCarica, mAvvio);
    verifica("start-up, window and bar shown / loading alone", mAvvio / mCarica, 1.5, "x");

    {
        // The window writes the phone book whenever it changes: the rounds start again from a copy
        // of the whole book, not from a file the last round's delete has already rewritten.
        const QString intera = cartella + QStringLiteral("/Rubrica-intera.dat");
        QFile::copy(cartella + QStringLiteral("/Rubrica.dat"), intera);
        Finestra f(cartella);
        CRubricaList* lista = f.lista();
        std::vector<double> elimina;
        for (int volta = 0; volta < 3; ++volta) {
            lista->clearSelection();
            // 1,000 rows spread over the list, as a user's picks would be.
            for (int i = 0; i < 1000; ++i)
                lista->topLevelItem(i * 9)->setSelected(true);
            QElapsedTimer t;
            t.start();
            lista->gestisciComando(command::EliminaContatto);
            QCoreApplication::processEvents();
            lista->viewport()->repaint();
            elimina.push_back(ms(t));
            // Back to 10,000 for the next round.
            PrompterMuto p;
            f.main->rubrica.SvuotaRubrica();
            f.main->rubrica.ImportaRubrica(intera, QStringLiteral("dat"), p);
            QCoreApplication::processEvents();
        }
        std::printf("delete 1,000 selected of 10,000: %.1f ms (median) = %.2fx loading alone\n",
                    mediana(elimina), mediana(elimina) / mCarica);
        verifica("delete 1,000 selected contacts of 10,000 (median)", mediana(elimina), 200, "ms");

        // F2 in the list: the editor's contact goes in.
        std::vector<double> aggiungi;
        for (int i = 0; i < 5; ++i) {
            lista->ImpostaEditor([i](QWidget*) { return std::make_unique<EditorPronto>(i); });
            QElapsedTimer t;
            t.start();
            lista->gestisciComando(command::AggiungiContatto);
            QCoreApplication::processEvents();
            lista->viewport()->repaint();
            aggiungi.push_back(ms(t));
        }
        verifica("add one contact to 10,000 (median)", mediana(aggiungi), 50, "ms");
    }

    // 30,000 contacts in the bar: rebuilt, then its list opened and closed.
    {
        QTemporaryDir grande;
        prepara(grande.path(), 30'000, 0);
        Finestra f(grande.path());
        CStripDlg* b = f.strip();
        std::vector<double> ricarica, apri;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            b->RicaricaDestinatari();
            ricarica.push_back(ms(t));
            t.start();
            b->destinatari()->showPopup();
            QCoreApplication::processEvents();
            b->destinatari()->hidePopup();
            apri.push_back(ms(t));
        }
        std::printf("recipient box, 30,000 contacts: rebuilt in %.1f ms, opened in %.1f ms (medians)\n",
                    mediana(ricarica), mediana(apri));
        verifica("open the recipient box of 30,000 (median)", mediana(apri), 100, "ms");
    }
    std::fflush(stdout);
    std::_Exit(status);
}
