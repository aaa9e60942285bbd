#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

// The update server's announcement: a box that blocks nothing, whose text scrolls when it is
// longer than the screen has room for, so that its OK stays on screen.
class AnnouncementDialog : public QDialog
{
    Q_OBJECT
public:
    AnnouncementDialog(const QString& testo, QWidget* parent = nullptr);

    QLabel* testo() const { return m_testo; }
    QScrollArea* area() const { return m_area; }
    QPushButton* ok() const { return m_ok; }

private:
    QLabel* m_testo;
    QScrollArea* m_area;
    QPushButton* m_ok;
};
