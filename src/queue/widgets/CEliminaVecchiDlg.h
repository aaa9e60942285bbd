#pragma once

#include <QDialog>
#include <QTime>

#include <memory>

class Clock;
class Prompter;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace Ui {
class CEliminaVecchiDlg;
}

// Asks for the limit before which sent messages are thrown away, as an age in days or as a day of
// the calendar. It deletes nothing: after "OK" the caller removes every sent message whose time is
// earlier than `dataLimite`.
class CEliminaVecchiDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CEliminaVecchiDlg(Prompter& prompter, const Clock& clock, QWidget* parent = nullptr);
    ~CEliminaVecchiDlg() override;

    // 0: older than `giorni` days; 1: before the day in the picker, at the time of day the dialog
    // was made.
    int modo = 0;
    quint32 giorni = 0;
    qint32 dataLimite;

    // Runs modally: Accepted with `dataLimite` set, Rejected when cancelled or closed.
    int exec() override;

    // Put the fields into the controls and grey the unused one; take them back, refusing a days
    // field that is not a number up to the maximum.
    void toControls();
    bool fromControls();

    QRadioButton* piuDi() const { return m_piuDi; }
    QRadioButton* precedentiA() const { return m_precedentiA; }
    QLineEdit* campoGiorni() const { return m_giorni; }
    QDateEdit* campoData() const { return m_data; }
    QPushButton* ok() const { return m_ok; }
    QPushButton* annulla() const { return m_annulla; }

public Q_SLOTS:
    void accept() override;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void abilita();

    std::unique_ptr<Ui::CEliminaVecchiDlg> m_ui;
    Prompter& m_prompter;
    const Clock& m_clock;
    // The picker shows only the day; the time of day it started with is kept here.
    QTime m_oraDelGiorno;
    // The picked moment before it is narrowed to a file's time, so that a day past 2038 is still
    // seen as later than now.
    qint64 m_scelta = 0;
    QRadioButton* m_piuDi;
    QRadioButton* m_precedentiA;
    QLineEdit* m_giorni;
    QDateEdit* m_data;
    QPushButton* m_ok;
    QPushButton* m_annulla;
};
