#pragma once

#include <QByteArray>

// One request field of an HTTP gateway: the name as it stands in settings.cfg and the value
// template, whose angle-bracket keywords are filled in for every part.
struct CFormField
{
    QByteArray name;
    QByteArray value;

    friend bool operator==(const CFormField&, const CFormField&) = default;
};
