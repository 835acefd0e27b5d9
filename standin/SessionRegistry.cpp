/*
 * Keeps the connection list behind one mutex: add numbers and stamps an entry, noteRequest
 * refreshes it, and entries returns a copy in number order that the caller can read without the
 * lock.
 */
#include "standin/SessionRegistry.h"

namespace standin {

int SessionRegistry::add(Entry entry)
{
    const std::lock_guard lock(m_mutex);
    // A number is not given out again after its connection is removed.
    entry.number = ++m_lastNumber;
    entry.connected = entry.lastRequest = std::time(nullptr);
    m_entries[entry.number] = std::move(entry);
    return m_lastNumber;
}

void SessionRegistry::remove(int number)
{
    const std::lock_guard lock(m_mutex);
    m_entries.erase(number);
}

void SessionRegistry::noteRequest(int number, const std::string &requestType)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(number);
    // operator[] would recreate a removed connection as an empty entry here.
    if (it == m_entries.end())
        return;
    it->second.lastRequest = std::time(nullptr);
    it->second.requestType = requestType;
}

std::vector<SessionRegistry::Entry> SessionRegistry::entries() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<Entry> result;
    for (const auto &[number, entry] : m_entries)
        result.push_back(entry);
    return result;
}

} // namespace standin
