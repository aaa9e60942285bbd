#pragma once

#include <QByteArray>

class CSMS;
class TemplateShape;

// The length of the message's subject rendered with its recipient, sender, login and password, the
// given text for the text keywords, n parts and part number k. Saturates at INT_MAX.
int SubjectOverhead(const CSMS& message, const QByteArray& text, int nParts, int partNo);
// The same, knowing only how long the text is.
int SubjectOverheadLength(const CSMS& message, qint64 textLength, int nParts, int partNo);
// With a shape computed once for the message's subject; blankCredentials measures it with empty
// login and password.
int SubjectOverheadLength(const TemplateShape& shape, const CSMS& message, qint64 textLength, int nParts,
                          int partNo, bool blankCredentials = false);
