#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QWidget>

class Prompter;

// One page of the preferences sheet: its fields go into the controls when it is shown and come
// out of them when it is left or confirmed. A value the page refuses keeps the user on it.
class PaginaConfig : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaConfig(Prompter& prompter, QWidget* parent = nullptr)
        : QWidget(parent), m_prompter(prompter)
    {
    }

    virtual void toControls() = 0;
    // False when a value was refused; the user has been told and the field has the focus.
    virtual bool fromControls() = 0;
    // The page becomes the visible one.
    virtual void attivata() { toControls(); }

protected:
    // A check box with its text, named after the field it holds, added to layout.
    QCheckBox* casella(QBoxLayout* layout, const char* testo, const char* nome)
    {
        auto* c = new QCheckBox(QString::fromUtf8(testo), this);
        c->setObjectName(QString::fromLatin1(nome));
        layout->addWidget(c);
        return c;
    }

    Prompter& m_prompter;
};
