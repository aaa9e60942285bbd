#pragma once

#include <QString>

#include <optional>

// Every message box, question and file dialog of the program goes through a Prompter, so that the
// windows show them, the command line prints them and the tests read them back word for word.
class Prompter
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Stop,
        Question
    };
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No
    };

    // A file dialog as the program asks for it: the filter is written as the platform's
    // "text|pattern|text|pattern||" list, the default suffix has no dot.
    struct FileRequest
    {
        enum class Kind
        {
            Open,
            Save
        } kind = Kind::Open;
        QString defaultSuffix;
        QString filter;
        bool mustExist = false;
        bool confirmOverwrite = false;
    };

    virtual ~Prompter() = default;
    // caption: a null string for the program's own title (kAppTitle); an empty one, as a window
    // without a title (the desktop bar) gives, for a box with no title at all.
    virtual Answer ask(const QString& text, const QString& caption, Icon icon, Buttons buttons) = 0;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFile(const FileRequest& request) = 0;

    void tell(const QString& text, const QString& caption, Icon icon = Icon::None)
    {
        ask(text, caption, icon, Buttons::Ok);
    }
};

// The caption of boxes that are raised outside a window and name no caption of their own.
inline const QString kAppTitle = QStringLiteral("Brevomatrix");
