#pragma once

#include <QDialog>

class CConfigConnessioneDlg;
class CConfigMexDlg;
class CConfigProviderDlg;
class CConfigStripDlg;
class CConfigUserDlg;
class CConfigVariDlg;
class CPreferenze;
class SheetPage;
class Prompter;
class QTabWidget;

// "Configurazione": six pages over a copy of the preferences; nothing changes unless it ends with OK.
class CConfigSheet : public QDialog
{
    Q_OBJECT
public:
    explicit CConfigSheet(Prompter& prompter, QWidget* parent = nullptr);

    // Into the pages' fields, before the sheet opens.
    void daPreferenze(const CPreferenze& p);
    // Back out of them, after OK; the actions that follow are the caller's.
    void inPreferenze(CPreferenze& p) const;

    QTabWidget* schede() const { return m_schede; }
    CConfigUserDlg* utente() const { return m_utente; }
    CConfigMexDlg* messaggio() const { return m_mex; }
    CConfigProviderDlg* gestore() const { return m_gestore; }
    CConfigConnessioneDlg* connessione() const { return m_connessione; }
    CConfigVariDlg* vari() const { return m_vari; }
    CConfigStripDlg* zelvabar() const { return m_strip; }

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    SheetPage* pagina(int indice) const;

    QTabWidget* m_schede;
    CConfigUserDlg* m_utente;
    CConfigMexDlg* m_mex;
    CConfigProviderDlg* m_gestore;
    CConfigConnessioneDlg* m_connessione;
    CConfigVariDlg* m_vari;
    CConfigStripDlg* m_strip;
    int m_corrente = 0;
    bool m_torna = false;
};
