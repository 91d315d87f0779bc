// Setting an environment variable for the code under test. In the GUI tests
// Qt's own threads (the test library's watchdog among them) read the
// environment while the tests run, under Qt's lock; a change made beside
// that lock with setenv can crash such a read, so there the change is made
// through Qt, under the same lock.
#pragma once

#include <cstdlib>
#include <string>

#if __has_include(<QtCore/qglobal.h>)
#include <QtCore/qglobal.h>
#define QUORVAT_TEST_ENV_THROUGH_QT 1
#endif

namespace quorvat::testing {

inline void setEnvironment(const char* name, const std::string& value) {
#ifdef QUORVAT_TEST_ENV_THROUGH_QT
  qputenv(name, QByteArray::fromStdString(value));
#else
  ::setenv(name, value.c_str(), 1);
#endif
}

inline void unsetEnvironment(const char* name) {
#ifdef QUORVAT_TEST_ENV_THROUGH_QT
  qunsetenv(name);
#else
  ::unsetenv(name);
#endif
}

}  // namespace quorvat::testing
