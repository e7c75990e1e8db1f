// The end-of-run sound (":/images/class.wav"), looping from construction until
// the object goes away: a run end holds one while its box waits for the
// operator, so the sound stops when the box is answered.
#pragma once
#include <QSound>
#include <atomic>

class RunEndSound
{
public:
    RunEndSound() : m_sound(QStringLiteral(":/images/class.wav"))
    {
        m_sound.setLoops(QSound::Infinite);
        m_sound.play();
        s_started.fetch_add(1);
    }
    ~RunEndSound() { m_sound.stop(); }
    RunEndSound(const RunEndSound &) = delete;
    RunEndSound &operator=(const RunEndSound &) = delete;

    // How many run-end sounds were started in this process (tests listen here).
    static int started() { return s_started.load(); }

private:
    QSound m_sound;
    static inline std::atomic<int> s_started{0};
};
