#pragma once

#include "FinestraTest.h"
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "desktopbar/widgets/CStripDlg.h"
#include "records/Registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// The main window as the program makes it, its two pages and the bar included, on a folder of its
// own with the sample settings.cfg: for the tests that look at every window.
struct FinestraConBarra
{
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Registry> registro;
    RecordingPrompter prompter;
    OnlineFinto online;

    std::unique_ptr<CMainDlg> apri()
    {
        dir = std::make_unique<QTemporaryDir>();
        QFile::copy(testenv::sourcePath(QStringLiteral("resources/settings.cfg")),
                    dir->filePath(QStringLiteral("settings.cfg")));
        registro = std::make_unique<Registry>(dir->filePath(QStringLiteral("registry.ini")));
        ServiziMain s;
        s.prompter = &prompter;
        s.registro = registro.get();
        s.online = &online;
        s.trayDisponibile = [] { return true; };
        s.creaStrip = [](MainWindow& m) -> DesktopBar* { return new CStripDlg(m); };
        conLePagine(s);
        auto main = std::make_unique<CMainDlg>(std::move(s));
        main->cartellaDati = dir->path();
        main->inizializza();
        return main;
    }
};
