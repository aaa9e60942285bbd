/*
 * Checks how the program picks, creates and seeds its data folder. The choosing tests hand
 * arguments and two candidate folders to dataFolder::scegli, the preparing test looks at the
 * permissions of new and existing folders, and the seeding tests copy a sample settings.cfg into a
 * folder at most once. The folders are temporary ones, so the user's real data is not involved.
 * Failures are expected as a returned value plus a text in errore, and several tests also look at
 * what is left on disk afterwards.
 */
#include "common/TestEnvironment.h"
#include "shell/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Permission bits of a path, with setuid, setgid and sticky included by the 07777 mask. stat
// follows links, so a link gives the mode of its target. A path that cannot be read gives 0, which
// matches none of the modes compared below, so a missing file fails the comparison.
mode_t modo(const QString& path)
{
    // The word struct is needed: stat is also the name of the function called on the next line.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

class TestCartellaDati : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // How each kind of start picks its folder. corrente holds the files named; "altra" is an
    // existing folder given to --dir.
    void scelta_data()
    {
        // An argument that starts with @ stands for a path in the temporary folder, which does not
        // exist yet while the rows are built; scelta() expands it.
        QTest::addColumn<QStringList>("fileCorrenti");
        QTest::addColumn<QStringList>("argomenti");
        QTest::addColumn<QString>("attesa"); // corrente, predefinita, altra, or errore
        const QStringList nessuno;
        const QStringList rubrica{QStringLiteral("Rubrica.dat")};
        // This row and the next differ only in the phone book, and have the same outcome: with
        // --user-dir the files in the current folder do not count.
        QTest::newRow("menu, folder without files")
            << nessuno << QStringList{u"--user-dir"_s} << u"predefinita"_s;
        QTest::newRow("menu, folder with files (HOME of an old start)")
            << rubrica << QStringList{u"--user-dir"_s} << u"predefinita"_s;
        QTest::newRow("terminal, folder without files") << nessuno << QStringList{} << u"predefinita"_s;
        // File names have to match whole: Rubrica.dat.bak begins like the phone book and still
        // does not make the folder the program's.
        QTest::newRow("terminal, folder with other files only")
            << QStringList{u"note.txt"_s, u"Rubrica.dat.bak"_s} << QStringList{} << u"predefinita"_s;
        QTest::newRow("terminal, folder with the phone book") << rubrica << QStringList{} << u"corrente"_s;
        // One file of the program is enough, and it need not be the phone book; the next two rows
        // show the same with other files.
        QTest::newRow("terminal, folder with settings.cfg only")
            << QStringList{u"settings.cfg"_s} << QStringList{} << u"corrente"_s;
        QTest::newRow("terminal, folder with the sent list only")
            << QStringList{u"sentSMS.dat"_s} << QStringList{} << u"corrente"_s;
        QTest::newRow("terminal, folder with a journal left by a kill")
            << QStringList{u"codaSMS.journal"_s} << QStringList{} << u"corrente"_s;
        QTest::newRow("terminal, -m does not choose a folder")
            << rubrica << QStringList{u"-m"_s} << u"corrente"_s;
        QTest::newRow("--dir, folder without files")
            << nessuno << QStringList{u"--dir"_s, u"@altra"_s} << u"altra"_s;
        QTest::newRow("--dir beats a folder with files")
            << rubrica << QStringList{u"--dir"_s, u"@altra"_s} << u"altra"_s;
        QTest::newRow("--dir beats --user-dir")
            << nessuno << QStringList{u"--user-dir"_s, u"--dir"_s, u"@altra"_s} << u"altra"_s;
        // Nothing creates "manca" in scelta(), so this row stands for a mistyped path. The
        // expected result is an error, not a new folder and not the default one.
        QTest::newRow("--dir missing folder")
            << nessuno << QStringList{u"--dir"_s, u"@manca"_s} << u"errore"_s;
        QTest::newRow("--dir names a file") << nessuno << QStringList{u"--dir"_s, u"@file"_s} << u"errore"_s;
        // The current folder holds a phone book here, so falling back to it would be possible; a
        // --dir with nothing after it must still be an error.
        QTest::newRow("--dir without a value") << rubrica << QStringList{u"--dir"_s} << u"errore"_s;
    }
    // Builds the layout of one row under a fresh temporary folder, runs the choice and compares
    // the folder and the flag. Error rows stop after checking that a message is there, since they
    // have no folder to compare.
    void scelta()
    {
        QFETCH(QStringList, fileCorrenti);
        QFETCH(QStringList, argomenti);
        QFETCH(QString, attesa);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString corrente = base.filePath(QStringLiteral("corrente"));
        const QString altra = base.filePath(QStringLiteral("altra"));
        // Only the path is composed: the folder stays absent, and the last check of this test
        // depends on that.
        const QString predefinita = base.filePath(QStringLiteral("xdg/brevomatrix"));
        QVERIFY(QDir().mkpath(corrente) && QDir().mkpath(altra));
        testenv::writeFile(base.filePath(QStringLiteral("file")), "x");
        // The files are written empty, so a folder is recognised by the names in it and not by
        // their content.
        for (const QString& f : fileCorrenti)
            testenv::writeFile(QDir(corrente).filePath(f), "");
        // Changes the fetched copy in place: "@altra" loses its first character and becomes the
        // path of altra under base. Options such as --dir have no @ and pass unchanged.
        for (QString& a : argomenti)
            if (a.startsWith(QLatin1Char('@')))
                a = base.filePath(a.mid(1));

        // Both folders are passed in, so the test need not change the working directory or the
        // environment of the process.
        const dataFolder::Scelta s = dataFolder::scegli(argomenti, corrente, predefinita);
        if (attesa == QLatin1String("errore")) {
            QVERIFY(!s.errore.isEmpty());
            return;
        }
        QVERIFY2(s.errore.isEmpty(), qPrintable(s.errore));
        const QString atteso = attesa == QLatin1String("corrente") ? corrente
                               : attesa == QLatin1String("altra")  ? altra
                                                                   : predefinita;
        QCOMPARE(s.cartella, atteso);
        // The flag must agree with the path: true for the default folder, false for the current
        // one and for one given with --dir.
        QCOMPARE(s.predefinita, attesa == QLatin1String("predefinita"));
        // Nothing is made while choosing: a start that ends on a usage error leaves no folder.
        QVERIFY(!QFileInfo::exists(predefinita));
    }

    // A broken link where the phone book was is the user's file, gone astray: the folder is still
    // theirs, and the program there says the file cannot be read instead of moving elsewhere.
    void linkRottoContaComeFile()
    {
        QTemporaryDir d;
        // The target does not exist, so a test that follows the link would report no file. The
        // name has to be found by looking at the link itself.
        QVERIFY(::symlink("/nonexistent/Rubrica.dat",
                          QFile::encodeName(d.filePath(u"Rubrica.dat"_s)).constData()) == 0);
        QVERIFY(dataFolder::contieneFileProgramma(d.path()));
    }

    // Asks for the default folder twice in one process with different environments, so the value
    // must be read again at each call and not kept from the first one.
    void predefinitaSegueXdg()
    {
        const QByteArray prima = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", testenv::home().toUtf8() + "/altrove");
        QCOMPARE(dataFolder::predefinita(), testenv::home() + QStringLiteral("/altrove/brevomatrix"));
        // Without the variable the path falls back to .local/share under the home folder.
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(dataFolder::predefinita(), testenv::home() + QStringLiteral("/.local/share/brevomatrix"));
        qputenv("XDG_DATA_HOME", prima);
    }

    // The folders made for the data are the user's only; one that exists keeps its mode.
    void preparaCrea0700()
    {
        QTemporaryDir d;
        // The parent "share" is missing too, so one call has to make two levels, and both are
        // checked for 0700.
        const QString dati = d.filePath(QStringLiteral("share/brevomatrix"));
        QString errore;
        QVERIFY2(dataFolder::prepara(dati, &errore), qPrintable(errore));
        QCOMPARE(modo(dati), mode_t(0700));
        QCOMPARE(modo(d.filePath(QStringLiteral("share"))), mode_t(0700));

        const QString aperta = d.filePath(QStringLiteral("aperta"));
        // The mode given to mkdir is reduced by the umask: with 077 it would give 0700, and a
        // prepara that tightened the folder could not be told from one that left it alone. The
        // chmod after it sets 0755 exactly.
        QVERIFY(::mkdir(QFile::encodeName(aperta).constData(), 0755) == 0);
        ::chmod(QFile::encodeName(aperta).constData(), 0755);
        QVERIFY(dataFolder::prepara(aperta, &errore));
        QCOMPARE(modo(aperta), mode_t(0755));

        // A plain file blocks the path in two ways: as the folder itself, and as the parent of a
        // folder still to be made.
        testenv::writeFile(d.filePath(QStringLiteral("file")), "x");
        QVERIFY(!dataFolder::prepara(d.filePath(QStringLiteral("file")), &errore));
        QVERIFY(!dataFolder::prepara(d.filePath(QStringLiteral("file/sotto")), &errore));
        QVERIFY(!errore.isEmpty());
    }

    void seminaUnaVolta()
    {
        QTemporaryDir d;
        const QString fonte = d.filePath(QStringLiteral("esempio.cfg"));
        testenv::writeFile(fonte, "1.4\n[Esempio]\n");
        const QString dati = d.filePath(QStringLiteral("dati"));
        QVERIFY(QDir().mkpath(dati));
        const QString cfg = QDir(dati).filePath(QStringLiteral("settings.cfg"));
        QString errore;
        // The sources are tried in order: the first does not exist and is passed over, the second
        // is copied. A missing candidate alone is not an error.
        QCOMPARE(dataFolder::seminaImpostazioni(dati, {d.filePath(u"manca.cfg"_s), fonte}, &errore),
                 dataFolder::Semina::Copiato);
        QCOMPARE(testenv::readFile(cfg), QByteArray("1.4\n[Esempio]\n"));
        QCOMPARE(modo(cfg), mode_t(0600));

        // The user's own file, edited or even emptied, is never replaced.
        testenv::writeFile(cfg, "");
        // The empty file still counts as present, so existence decides and not size or content.
        QCOMPARE(dataFolder::seminaImpostazioni(dati, {fonte}, &errore), dataFolder::Semina::GiaPresente);
        QCOMPARE(testenv::readFile(cfg), QByteArray());
        // Hidden entries are listed too, so a temporary file left beside settings.cfg would make
        // the count 2. The source lies outside this folder and is not counted.
        QCOMPARE(QDir(dati).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void seminaNonToccaUnLink()
    {
        QTemporaryDir d;
        const QString fonte = d.filePath(QStringLiteral("esempio.cfg"));
        testenv::writeFile(fonte, "1.4\n");
        const QString cfg = d.filePath(QStringLiteral("settings.cfg"));
        // The link dangles on purpose. A check that follows it would find no settings.cfg and go
        // on to copy, replacing the link or writing through it.
        QVERIFY(::symlink("/nonexistent/settings.cfg", QFile::encodeName(cfg).constData()) == 0);
        QString errore;
        QCOMPARE(dataFolder::seminaImpostazioni(d.path(), {fonte}, &errore), dataFolder::Semina::GiaPresente);
        QVERIFY(QFileInfo(cfg).isSymLink());
        QVERIFY(!QFileInfo::exists(QStringLiteral("/nonexistent/settings.cfg")));
    }

    void seminaSenzaFonteNonLasciaNulla()
    {
        QTemporaryDir d;
        QString errore;
        QCOMPARE(dataFolder::seminaImpostazioni(d.path(), {d.filePath(u"manca.cfg"_s)}, &errore),
                 dataFolder::Semina::Errore);
        QVERIFY(!errore.isEmpty());
        // After a failure there must be neither an empty settings.cfg, which the next start would
        // take for the user's own, nor a temporary file.
        QCOMPARE(QDir(d.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    void seminaInCartellaNonScrivibile()
    {
        // Root is not held back by the permission bits, so the copy would succeed and the expected
        // error would not come.
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        QTemporaryDir d;
        ::chmod(QFile::encodeName(d.path()).constData(), 0500);
        QString errore;
        // The source is the sample built into the program, which can be read, so the error can
        // only come from the folder: mode 0500 allows listing and entering it but not creating a
        // file.
        QCOMPARE(
            dataFolder::seminaImpostazioni(d.path(), {QStringLiteral(":/esempio/settings.cfg")}, &errore),
            dataFolder::Semina::Errore);
        ::chmod(QFile::encodeName(d.path()).constData(), 0700);
    }

    // Without an installed copy the program still seeds the sample it was built with.
    void fontiFinisconoConLaCopiaInterna()
    {
        const QStringList fonti = dataFolder::fontiImpostazioni();
        // The built-in copy comes last because sources are tried in order: it is used only when
        // the ones before it are missing.
        QVERIFY(fonti.size() >= 2);
        QCOMPARE(fonti.last(), QStringLiteral(":/esempio/settings.cfg"));
        // Compares the bytes of the built-in copy with the file in the source tree, so a resource
        // that no longer matches it is noticed.
        QCOMPARE(testenv::readFile(fonti.last()),
                 testenv::readFile(testenv::sourcePath(u"resources/settings.cfg"_s)));
        QVERIFY(fonti.first().endsWith(QStringLiteral("/brevomatrix/settings.cfg")));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for the
// slots to be found and the test to link.
BREVO_TEST_MAIN(TestCartellaDati)
#include "tst_datafolder.moc"
