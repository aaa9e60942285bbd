#pragma once

#include <QByteArray>
#include <QString>
#include <QtTest>

namespace testenv {

// Points HOME and the XDG folders at a fresh temporary folder, pins the locale to C and the time
// zone to Europe/Rome, so that a test never sees the machine's user or its clock format.
// Call before the application object exists.
void setUp();

// The temporary home of this test process.
QString home();

// A file of the source tree (BREVO_SOURCE_DIR is set by ctest).
QString sourcePath(const QString& relative);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace testenv

#define BREVO_TEST_MAIN(TestObject)                                                                          \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        testenv::setUp();                                                                                    \
        QCoreApplication app(argc, argv);                                                                    \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
