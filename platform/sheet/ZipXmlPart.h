#pragma once

#include "platform/sheet/ByteLimitDevice.h"
#include "platform/sheet/ZipEntryDevice.h"

#include <QString>
#include <QXmlStreamReader>

class SheetReadProgress;
class ZipArchive;

// One part of a zip package read as XML while it is unpacked, never past a byte limit. A
// document type declaration (the door to entity expansion) ends the reading as an error,
// and so does a stop of the progress, which is told of every chunk unpacked.
class ZipXmlPart
{
public:
    ZipXmlPart(ZipArchive &zip, const QString &name, qint64 maxBytes, SheetReadProgress *progress = nullptr);
    ~ZipXmlPart();
    ZipXmlPart(const ZipXmlPart &) = delete;
    ZipXmlPart &operator=(const ZipXmlPart &) = delete;

    bool exists() const { return m_exists; }
    QXmlStreamReader &xml() { return m_xml; }

    // The next token; false at the document's end or on an error, which error() then holds.
    bool next();
    const QString &error() const { return m_error; }
    // A cell holds no more characters, in the spreadsheet programs too.
    static constexpr qsizetype MaxText = 32767;

    // On a start tag: the text up to its end tag, that of nested elements included, cut at
    // MaxText characters.
    QString elementText();
    // The same into `text`, whose room is used again: for a text per cell.
    void readElementText(QString &text);
    // On a start tag: reads past its end tag.
    bool skipElement();

    // For a reader of the part's bytes of its own, in place of xml(): the next bytes as
    // unpacked, 0 at the end; -1 when the reading ended with error().
    qint64 readBytes(char *data, qint64 maxSize);
    enum class Fault
    {
        Damaged,      // with the reason
        DocumentType, // a document type declaration
    };
    // Ends the reading with the error that fault gives (a stop or the byte limit first).
    void fail(Fault fault, const QString &reason = {});

private:
    QString m_name;
    ZipArchive &m_zip;
    ZipEntryDevice m_file;
    ByteLimitDevice m_limit;
    QXmlStreamReader m_xml;
    SheetReadProgress *m_progress;
    bool m_exists = false;
    QString m_error;
};
