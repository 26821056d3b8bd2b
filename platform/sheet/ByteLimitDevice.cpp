/*
 * Passes a source's bytes through while counting down a byte budget and measuring the current run
 * without angle brackets; once either bound is exceeded, m_exceeded keeps the device failed.
 */
#include "platform/sheet/ByteLimitDevice.h"

ByteLimitDevice::ByteLimitDevice(QIODevice *source, qint64 limit, qint64 maxRun, QObject *parent)
    : QIODevice(parent), m_source(source), m_left(limit), m_maxRun(maxRun)
{
}

qint64 ByteLimitDevice::readData(char *data, qint64 maxSize)
{
    if (m_exceeded)
        return -1;
    // One byte more than allowed tells a part that is too long from one that just fits.
    const qint64 got = m_source->read(data, qMin(maxSize, m_left + 1));
    if (got < 0)
        return -1;
    if (got > m_left) {
        m_exceeded = true;
        return -1;
    }
    m_left -= got;
    // m_run lives on between calls, so a run split over several reads still counts as one.
    for (qint64 i = 0; i < got; ++i) {
        if (data[i] == '<' || data[i] == '>') {
            m_run = 0;
        } else if (++m_run > m_maxRun) {
            m_exceeded = true;
            return -1;
        }
    }
    return got;
}

bool ByteLimitDevice::atEnd() const
{
    // Bytes still in QIODevice's own buffer hold off the end even when the source is finished.
    return m_exceeded || (QIODevice::bytesAvailable() == 0 && m_source->atEnd());
}

qint64 ByteLimitDevice::bytesAvailable() const
{
    return QIODevice::bytesAvailable() + qMin(m_source->bytesAvailable(), m_left);
}
