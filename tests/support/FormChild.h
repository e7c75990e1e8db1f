// A page's widgets as tests reach them: by object name, the test stopping at
// once when the form lacks one.
#pragma once
#include <QLabel>
#include <QWidget>

template <typename T = QLabel>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

inline QString labelText(QWidget *w, const char *name)
{
    return child<QLabel>(w, name)->text();
}
