#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

class CMainDlg;

// The notification-area icon of the main window and its menu.
//
// What Qt reports of the mouse over the icon, and what it stands for: Trigger is the left click,
// DoubleClick the left double click, Context the right click, MiddleClick the middle one. A right
// double click cannot be told from two right clicks (Qt reports Context twice), so it opens the menu
// instead of showing or hiding the window.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    struct Voce
    {
        int comando; // 0: separator
        QString testo;
        bool predefinita = false;
        friend bool operator==(const Voce&, const Voce&) = default;
    };

    explicit TrayIcon(CMainDlg& main);
    ~TrayIcon() override;

    void aggiungi();
    void rimuovi();
    bool presente() const;

    // The menu as it is adjusted for the window's state.
    static QList<Voce> voci(bool iconaTaskBar, bool finestraVisibile);
    // Builds and shows it at the cursor; returns when it closes.
    void mostraMenu();
    QMenu* menuAperto() const { return m_menu; }

    // One activation as Qt reports it.
    void attivata(QSystemTrayIcon::ActivationReason ragione);

    QSystemTrayIcon* tray() const { return m_tray; }

private:
    CMainDlg& m_main;
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<QMenu> m_menu;
    // Since the click that restored a minimised window, while it may still become a double click.
    QElapsedTimer m_ripristino;
};
