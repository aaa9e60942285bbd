/*
 * Picks one locale for the whole interface and installs the translators that go with it.
 * installa() hands the system locale and the list from tradotte() to scegli(), makes the result
 * the default locale, then loads the program's own translation and, on request, Qt's. Italian is
 * the fallback throughout, since the source texts need no translator.
 */
#include "shell/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString kRisorse = QStringLiteral(":/i18n");
const QString kPrefisso = QStringLiteral("brevomatrix_");

QLocale italiano()
{
    return QLocale(QLocale::Italian, QLocale::Italy);
}

} // namespace

namespace language {

// Each name loses the prefix and the three characters of ".qm": "brevomatrix_en.qm" gives "en".
QStringList tradotte()
{
    QStringList out;
    const QStringList files = QDir(kRisorse).entryList({kPrefisso + QStringLiteral("*.qm")}, QDir::Files);
    for (const QString& f : files)
        out << f.mid(kPrefisso.size()).chopped(3);
    return out;
}

QLocale scegli(const QLocale& sistema, const QStringList& tradotte)
{
    if (sistema.language() == QLocale::C)
        return italiano();
    for (const QString& nome : sistema.uiLanguages()) {
        const QLocale l(nome);
        // QLocale turns a name it does not know into the C locale, which must not be matched
        // against the translations.
        if (l.language() == QLocale::C)
            continue;
        if (l.language() == QLocale::Italian)
            return italiano();
        // Only the language is compared, so "en" serves en_GB as well as en_US.
        for (const QString& t : tradotte) {
            if (QLocale(t).language() == l.language()) {
                // The session's own country when it speaks this language (en_GB keeps its dates).
                return sistema.language() == l.language() ? sistema : l;
            }
        }
    }
    return italiano();
}

bool installa(QCoreApplication& app, TestiQt testiQt)
{
    const QLocale scelta = scegli(QLocale::system(), tradotte());
    QLocale::setDefault(scelta);
    if (scelta.language() != QLocale::Italian) {
        auto* nostra = new QTranslator(&app);
        // load() tries the more specific file names first, then shorter ones: brevomatrix_en_GB.qm
        // before brevomatrix_en.qm. A failure here does not change the return value.
        if (nostra->load(scelta, QStringLiteral("brevomatrix"), QStringLiteral("_"), kRisorse))
            QCoreApplication::installTranslator(nostra);
        else
            delete nostra;
    }
    // Qt's texts are English at the source: for English there is nothing to load.
    if (testiQt == TestiQt::No || scelta.language() == QLocale::English)
        return true;
    auto* qt = new QTranslator(&app);
    // qt_XX loads qtbase_XX and the other modules' files beside it.
    if (!qt->load(scelta, QStringLiteral("qt"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

} // namespace language
