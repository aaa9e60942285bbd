#pragma once

#include <QList>
#include <QStatusBar>

#include <array>

class QLabel;

// The status bar under the pages: five numbers about the text being composed, each in a narrow
// pane whose tooltip says what it counts.
class CInfoStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int kPannelli = 5;
    static constexpr int kLarghezza = 30;

    explicit CInfoStatusBar(QWidget* parent = nullptr);

    // Counters in pane order: maximum length, messages, characters typed, cursor, selection.
    void mostra(const std::array<qint32, kPannelli>& contatori);
    QString testo(int pannello) const; // 0-based, pane 1 of the bar is 0
    QString tooltip(int pannello) const;
    // "%d" followed by eleven blanks, as the panes have always been written.
    static QString formato(qint32 valore);

private:
    std::array<QLabel*, kPannelli> m_pannelli{};
};
