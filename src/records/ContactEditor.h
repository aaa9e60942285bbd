#pragma once

#include <QString>

class Cellulare;

// The contact editor as the phone book needs it: the window comes with the phone-book page, the
// tests answer it themselves.
class ContactEditor
{
public:
    virtual ~ContactEditor() = default;
    // Shows the contact's fields under the caption (empty: the editor's own caption for a new
    // contact); true and the edited fields when the user confirms.
    virtual bool edit(Cellulare& contact, const QString& caption) = 0;
};
