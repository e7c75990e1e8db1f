// Gathers the station's failure lines that come together (a hub unplugged, a
// full disk under every board's recording) into one self-closing notice
// instead of a box per board. A line waits gatherMs for others; lines that
// come while a notice is up make the next one.
#pragma once
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class NoticeBatch : public QObject
{
public:
    using Show = std::function<void(const QString &text)>;
    explicit NoticeBatch(Show show, int gatherMs = 300, QObject *parent = nullptr);

    void add(const QString &line);
    QStringList pending() const { return m_lines; }

private:
    void flush();

    Show m_show;
    QStringList m_lines;
    QTimer m_timer;
    bool m_showing = false;
};
