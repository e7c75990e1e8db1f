// A process-wide table written by a link thread and read by the GUI thread.
// Every access holds the table's lock, so a reader always gets a consistent
// copy even while a later frame is being stored.
#pragma once
#include <mutex>

template <typename T>
class SharedTable
{
public:
    T read() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_data;
    }
    void write(const T &value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_data = value;
    }
    // Changes the table in place under the lock (large tables, partial updates).
    template <typename F>
    void update(F &&change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(m_data);
    }
    // Reads a part of the table under the lock without copying all of it.
    template <typename F>
    auto inspect(F &&look) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return look(static_cast<const T &>(m_data));
    }

private:
    mutable std::mutex m_mutex;
    T m_data{};
};
