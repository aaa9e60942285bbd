/*
 * Reads the provider list once, when the page is built, and shows how many were found. The queue
 * page takes its providers from here, and the login check looks up the preferred provider in the
 * same list.
 */
#include "shell/widgets/CPaginaComposizioneProvvisoria.h"

#include "providers/LoadProviders.h"
#include "shell/widgets/CMainDlg.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

CPaginaComposizioneProvvisoria::CPaginaComposizioneProvvisoria(CMainDlg& main) : m_main(main)
{
    setObjectName(QStringLiteral("paginaComposizione"));
    m_providers = LoadProvidersFile(QDir(main.cartellaDati).filePath(QStringLiteral("settings.cfg")),
                                    *main.servizi().prompter)
                      .providers;
    auto* layout = new QVBoxLayout(this);
    auto* nota = new QLabel(QStringLiteral("Qui si scrivono i messaggi e si scelgono i destinatari.\n"
                                           "Provider disponibili: %1")
                                .arg(m_providers.size()),
                            this);
    nota->setAlignment(Qt::AlignCenter);
    nota->setWordWrap(true);
    layout->addWidget(nota);
    // The size of the page the composition page will fill.
    setMinimumSize(420, 330);
}

bool CPaginaComposizioneProvvisoria::providerRichiedeLogin() const
{
    // A preferred provider missing from the list gives null and counts as needing no login.
    const CProvider* p = FindProvider(m_providers, m_main.preferenze.modello.provider);
    return p && p->needsLogin;
}
