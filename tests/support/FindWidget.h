#pragma once
// A window's control found by its object name, as the tests reach the controls of a window whose
// members are its own. A control that isn't there ends the test run with its name.
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace shosei::test {

template <class T> T* Child(const QObject* root, const char* name) {
    T* child = root->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("no control named %s", name);
    return child;
}

} // namespace shosei::test
