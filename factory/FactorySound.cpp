/*
 * Plays sounds through a replaceable function held in a local static, which exists from its first
 * use; when it is empty, QSound plays.
 */
#include "FactorySound.h"

#include <QSound>

namespace {
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}
} // namespace

void playFactorySound(const QString &resource)
{
    if (sink()) {
        sink()(resource);
        return;
    }
    QSound::play(resource);
}

void setFactorySoundSink(std::function<void(const QString &)> s)
{
    sink() = std::move(s);
}
