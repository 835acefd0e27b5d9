/*
 * Passes written bytes straight to the target until holding starts, then gathers them in memory
 * for finish() to mend and write. The first failed write sticks: later writes and finish() fail
 * without trying the target again.
 */
#include "platform/printing/PdfTailDevice.h"

#include "platform/WriteFully.h"
#include "platform/printing/PdfUnicodeMaps.h"

PdfTailDevice::PdfTailDevice(QIODevice &target)
    : m_target(target)
{
}

bool PdfTailDevice::finish()
{
    if (m_failed)
        return false;
    PdfUnicodeMaps::unifyRadicals(m_tail);
    m_failed = !WriteFully(m_target, m_tail);
    if (m_failed)
        setErrorString(m_target.errorString());
    // Emptied, so that a second finish() does not write the tail twice.
    m_tail.clear();
    return !m_failed;
}

qint64 PdfTailDevice::readData(char *, qint64)
{
    return -1;
}

qint64 PdfTailDevice::writeData(const char *data, qint64 size)
{
    if (m_failed)
        return -1;
    if (m_holding) {
        m_tail.append(data, size);
        return size;
    }
    if (!WriteFully(m_target, QByteArrayView(data, size))) {
        m_failed = true;
        setErrorString(m_target.errorString()); // the system's reason, before later calls reset it
        return -1;
    }
    return size;
}
