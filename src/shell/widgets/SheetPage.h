#pragma once

#include <QWidget>

class Prompter;

// One page of the preferences sheet: its fields go into the controls when it is shown and come
// out of them when it is left or confirmed. A value the page refuses keeps the user on it.
class SheetPage : public QWidget
{
    Q_OBJECT
public:
    explicit SheetPage(Prompter& prompter, QWidget* parent = nullptr) : QWidget(parent), m_prompter(prompter)
    {
    }

    virtual void toControls() = 0;
    // False when a value was refused; the user has been told and the field has the focus.
    virtual bool fromControls() = 0;
    // The page becomes the visible one.
    virtual void attivata() { toControls(); }

protected:
    Prompter& m_prompter;
};
