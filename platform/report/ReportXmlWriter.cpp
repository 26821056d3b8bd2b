/*
 * Writes a template as nested Report, Page, Band and object elements. Each element is compared
 * with a newly made one of its type, and a property is written if it differs or if its name is on
 * a list of those always written. The tag and property names are the ones the reader looks up.
 */
#include "platform/report/ReportXmlWriter.h"

#include "platform/report/ReportObjectFactory.h"

#include <QXmlStreamWriter>

namespace {

QString xmlWriterTextOf(const QVariant &v)
{
    // Twelve digits drop binary noise, so 0.1 + 0.2 is written as 0.3. QString::number() uses a
    // decimal point in every locale, which the reader's C locale parsing expects.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 12);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

// always: properties written even at their default value
void writeElement(QXmlStreamWriter &xml, const ReportElement &e, const ReportElement &defaults,
                  const QStringList &always)
{
    // Content entries wait here because QXmlStreamWriter takes attributes only before the
    // element's first child.
    QVector<const ReportPropertyList::Entry *> contents;
    for (const auto &entry : e.propertyList().entries()) {
        const QVariant v = entry.get(e);
        // A getter can keep its property out of the file by returning an invalid QVariant.
        if (!v.isValid())
            continue;
        const bool forced = always.contains(entry.info.name);
        // The getter comes from e's table and casts to e's class, so defaults must be of that same
        // class.
        if (!forced && v == entry.get(defaults))
            continue;
        if (entry.info.content) {
            contents << &entry;
            continue;
        }
        xml.writeAttribute(entry.info.name, xmlWriterTextOf(v));
    }
    for (const auto *entry : contents)
        xml.writeTextElement(entry->info.name, entry->get(e).toString());
}

} // namespace

QByteArray ReportXmlWriter::write(const ReportTemplate &report)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Report"));
    writeElement(xml, report, ReportTemplate(), {});
    const ReportPage pageDefaults;
    const ReportBand bandDefaults;
    for (const auto &page : report.pages) {
        xml.writeStartElement(QStringLiteral("Page"));
        writeElement(xml, *page, pageDefaults,
                     {QStringLiteral("name"), QStringLiteral("paper"), QStringLiteral("paperWidth"),
                      QStringLiteral("paperHeight"), QStringLiteral("orientation")});
        for (const auto &band : page->bands) {
            xml.writeStartElement(QStringLiteral("Band"));
            writeElement(xml, *band, bandDefaults,
                         {QStringLiteral("name"), QStringLiteral("kind"), QStringLiteral("height")});
            for (const auto &object : band->objects) {
                xml.writeStartElement(object->typeName());
                // Defaults depend on the object's class, so they are made per object, by type
                // name. Where the factory has none, the object is compared with itself and only
                // the names listed here are written.
                const auto defaults = ReportObjectFactory::create(object->typeName());
                writeElement(xml, *object, defaults ? *defaults : *object,
                             {QStringLiteral("name"), QStringLiteral("left"), QStringLiteral("top"),
                              QStringLiteral("width"), QStringLiteral("height")});
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
