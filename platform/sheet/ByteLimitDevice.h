#pragma once

#include <QIODevice>

// Reads another device up to a number of bytes and fails past it, so that a parser fed
// from an unpacking stream stops at the limit however much the stream would give. It also
// fails at a run of more than maxRun bytes without "<" or ">": an XML parser holds a text
// or a tag whole, so one endless text would cost it the whole limit in memory.
class ByteLimitDevice : public QIODevice
{
    Q_OBJECT
public:
    ByteLimitDevice(QIODevice *source, qint64 limit, qint64 maxRun, QObject *parent = nullptr);

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;
    bool exceeded() const { return m_exceeded; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_source;
    qint64 m_left;
    qint64 m_maxRun;
    qint64 m_run = 0;
    bool m_exceeded = false;
};
