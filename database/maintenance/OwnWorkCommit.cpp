/*
 * Notes once, at construction, whether a transaction is already open; commit() and the destructor
 * act only when there was none.
 */
#include "database/maintenance/OwnWorkCommit.h"

#include "platform/Exception.h"
#include "platform/data/Connection.h"
#include "platform/log/Logger.h"

OwnWorkCommit::OwnWorkCommit(Connection &connection)
    : m_connection(connection)
    , m_userPending(connection.isOpen() && connection.inTransaction())
{
}

OwnWorkCommit::~OwnWorkCommit()
{
    if (m_done || !ownsTransaction())
        return;
    // An exception leaving a destructor would end the program, so a failed rollback is only
    // logged.
    try {
        m_connection.rollback();
    } catch (const Exception &e) {
        Log().exception(e);
    }
}

void OwnWorkCommit::commit()
{
    m_done = true;
    if (ownsTransaction())
        m_connection.commit();
}

bool OwnWorkCommit::ownsTransaction() const
{
    return !m_userPending && m_connection.isOpen() && m_connection.inTransaction();
}
