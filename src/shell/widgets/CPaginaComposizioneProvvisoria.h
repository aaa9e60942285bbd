#pragma once

#include "shell/widgets/Pagine.h"

#include <QWidget>

class CMainDlg;

// Stands where the composition page goes until it exists: it reads settings.cfg, as the page does
// at start-up, so that the queue has its providers.
class CPaginaComposizioneProvvisoria : public QWidget, public PaginaComposizione
{
    Q_OBJECT
public:
    explicit CPaginaComposizioneProvvisoria(CMainDlg& main);

    ProviderList providers() const override { return m_providers; }
    std::optional<Cellulare> primoContattoSelezionato() const override { return std::nullopt; }
    bool providerRichiedeLogin() const override;
    void testoModificato() override {}
    void aggiornaControlli() override {}
    void LoadMessage(const CSMS&) override {}

private:
    CMainDlg& m_main;
    ProviderList m_providers;
};
