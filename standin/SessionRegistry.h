#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

// The connections of one server (an engine, or the process for databases opened in process),
// numbered from 1 in the order they came, for CALL sa_conn_info() and CONNECTION_PROPERTY('Number').
// Thread-safe.
class SessionRegistry
{
public:
    struct Entry
    {
        int number = 0;
        std::string name; // the connection's name (CON=), may be empty
        std::string user;
        std::string database;
        std::string commLink;    // "local" or "TCPIP"
        std::string nodeAddress; // the client's host for a network connection
        std::time_t connected = 0;
        std::time_t lastRequest = 0;
        std::string requestType; // what the connection did last
        int databaseNumber = 0;
    };

    // Takes the next number; returns it.
    int add(Entry entry);
    void remove(int number);
    void noteRequest(int number, const std::string &requestType);
    [[nodiscard]] std::vector<Entry> entries() const;

private:
    mutable std::mutex m_mutex;
    std::map<int, Entry> m_entries;
    int m_lastNumber = 0;
};

} // namespace standin
