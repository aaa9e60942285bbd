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

// Unsets the proxy variables libcurl follows: a proxy of the machine must not see (or swallow)
// requests to the tests' own loopback servers.
void withoutProxy();

// A file of the source tree (BREVO_SOURCE_DIR is set by ctest).
QString sourcePath(const QString& relative);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace testenv

// The main of a test: the set-up above, then the application object AppClass and the test.
#define BREVO_TEST_MAIN_WITH(AppClass, TestObject)                                                           \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        testenv::setUp();                                                                                    \
        AppClass app(argc, argv);                                                                            \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

#define BREVO_TEST_MAIN(TestObject) BREVO_TEST_MAIN_WITH(QCoreApplication, TestObject)
