#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <functional>

// One part of a segmented download: fetches the characters [StartPos, EndPos) of a
// file's Base64 text through AA_GetFile_Thread/ on an HTTP client of its own, and leaves
// them in the text slot its coordinator gave it. Every failure ends the thread quietly
// with the slot untouched (empty). The owner frees the thread after it has ended.
class TDownloadThread : public QThread
{
    Q_OBJECT
public:
    // Part index, the reply's content length (0: unknown), the bytes read so far, and
    // the abort flag, which the handler may set to end the transfer.
    using ProgressEvent = std::function<void(int part, qint64 contentLength, qint64 bytesRead, bool *abort)>;
    // Asked while bytes are awaited too; true aborts the transfer.
    using AbortCheck = std::function<bool()>;

    TDownloadThread(int partIndex, qint64 startPos, qint64 endPos, const QString &fileUid,
                    QByteArray *partText);

    const int PartIndex;
    const qint64 StartPos;
    const qint64 EndPos;
    const QString FileUid;
    ProgressEvent OnProgress;
    AbortCheck Aborted;

protected:
    void run() override; // Execute

private:
    QByteArray *m_partText;
};
