#pragma once

#include "common/TestEnvironment.h"

#include <QApplication>

// Widget tests need a QApplication; the rest of the set-up is every test's.
#define BREVO_GUI_TEST_MAIN(TestObject) BREVO_TEST_MAIN_WITH(QApplication, TestObject)
