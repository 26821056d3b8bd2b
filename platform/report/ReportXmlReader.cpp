/*
 * Reads a template in one forward pass over the XML tokens. The open page, band and object are
 * tracked in pointers, and these decide what a start tag may mean: a page, a band, an object or a
 * property of the innermost open element. Unknown parts are logged and skipped, while XML errors
 * end the read. Everything goes into a local template that replaces the caller's only after the
 * whole input has been read without error.
 */
#include "platform/report/ReportXmlReader.h"

#include "platform/report/ReportObjectFactory.h"

#include <QXmlStreamReader>

namespace {

// Applies the attributes and the content elements of the current element to e; leaves the
// reader at the element's end unless children are wanted.
void applyAttributes(QXmlStreamReader &xml, ReportElement &e, const QString &where,
                     const std::function<void(const QString &)> &log)
{
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        const QString key = a.name().toString();
        // Looking the name up first lets the log tell an unknown property from a known one with a
        // bad value.
        if (!e.propertyList().find(key)) {
            log(QStringLiteral("%1: unknown property %2 of %3 ignored").arg(where, key, e.typeName()));
            continue;
        }
        if (!e.setProperty(key, a.value().toString()))
            log(QStringLiteral("%1: bad value \"%2\" for %3 of %4 %5 ignored")
                    .arg(where, a.value().toString(), key, e.typeName(), e.name));
    }
}

// Any property may be written as a child element; long texts are written so.
bool isContentProperty(const ReportElement &e, QStringView name)
{
    // The content flag is not checked, so a property usually written as an attribute is accepted
    // as an element too.
    return e.propertyList().find(name.toString()) != nullptr;
}

} // namespace

void ReportXmlReader::log(const QString &line) const
{
    if (m_log)
        m_log(line);
}

bool ReportXmlReader::read(const QByteArray &data, ReportTemplate &out, const QString &sourceName)
{
    // Cleared before parsing, so each failing return leaves no pages from an earlier read.
    out.clear();
    const QString where = sourceName.isEmpty() ? QStringLiteral("report template") : sourceName;
    const auto logger = [this](const QString &l) { log(l); };
    ReportTemplate result;
    QXmlStreamReader xml(data);

    ReportPage *page = nullptr;
    ReportBand *band = nullptr;
    ReportElement *contentOwner = nullptr; // object whose content element is being read
    // Counts open elements within the skipped one: for <A><B/></A> with A unknown it goes 1, 2, 1,
    // 0, and normal reading resumes after </A>.
    int skipDepth = 0;                     // inside an unknown element
    bool sawRoot = false;

    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            // Raising an error, rather than just leaving the loop, gives the log line below its
            // reason and position.
            xml.raiseError(QStringLiteral("document type declarations are not allowed"));
            break;
        }
        if (token == QXmlStreamReader::StartElement) {
            const QString tag = xml.name().toString();
            if (skipDepth > 0) {
                ++skipDepth;
                continue;
            }
            if (!sawRoot) {
                if (tag != u"Report") {
                    xml.raiseError(QStringLiteral("the root element is %1, not Report").arg(tag));
                    break;
                }
                sawRoot = true;
                applyAttributes(xml, result, where, logger);
                continue;
            }
            // Tested before page and band, because while an object is open its child tags can only
            // be its properties.
            if (contentOwner) {
                if (isContentProperty(*contentOwner, tag)) {
                    // This also consumes the end tag, so the loop sees no EndElement for it and
                    // skipDepth must stay 0. A nested element raises an XML error, which fails the
                    // whole read.
                    const QString text = xml.readElementText();
                    if (!contentOwner->setProperty(tag, text))
                        log(QStringLiteral("%1: bad %2 of %3 ignored").arg(where, tag, contentOwner->name));
                } else {
                    log(QStringLiteral("%1: element %2 inside %3 ignored")
                            .arg(where, tag, contentOwner->name));
                    skipDepth = 1;
                }
                continue;
            }
            if (!page) {
                if (tag == u"Page") {
                    result.pages.push_back(std::make_unique<ReportPage>());
                    // The raw pointer stays good when the vector grows, since only the unique_ptrs
                    // move and not the pages. The same holds for bands and objects.
                    page = result.pages.back().get();
                    applyAttributes(xml, *page, where, logger);
                } else if (isContentProperty(result, tag)) {
                    result.setProperty(tag, xml.readElementText());
                } else {
                    log(QStringLiteral("%1: unknown element %2 skipped").arg(where, tag));
                    skipDepth = 1;
                }
                continue;
            }
            if (!band) {
                if (tag == u"Band") {
                    page->bands.push_back(std::make_unique<ReportBand>());
                    band = page->bands.back().get();
                    applyAttributes(xml, *band, where, logger);
                } else {
                    log(QStringLiteral("%1: unknown element %2 on a page skipped").arg(where, tag));
                    skipDepth = 1;
                }
                continue;
            }
            // An object on a band, or a content property of the band's last object.
            if (auto object = ReportObjectFactory::create(tag)) {
                // The attributes belong to the current token, so they must be applied before the
                // reader moves on.
                applyAttributes(xml, *object, where, logger);
                band->objects.push_back(std::move(object));
                contentOwner = band->objects.back().get();
                continue;
            }
            log(QStringLiteral("%1: unknown object %2 skipped").arg(where, tag));
            skipDepth = 1;
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (skipDepth > 0) {
                --skipDepth;
                continue;
            }
            const QStringView tag = xml.name();
            // Closes the innermost open level first. End tags of property elements do not get
            // here, as readElementText() has already taken them.
            if (contentOwner && tag == contentOwner->typeName())
                contentOwner = nullptr;
            else if (band && tag == u"Band")
                band = nullptr;
            else if (page && tag == u"Page")
                page = nullptr;
            continue;
        }
    }

    // Covers malformed XML and the errors raised above alike.
    if (xml.hasError()) {
        log(QStringLiteral("%1: not a readable report template (line %2, column %3): %4")
                .arg(where)
                .arg(xml.lineNumber())
                .arg(xml.columnNumber())
                .arg(xml.errorString()));
        return false;
    }
    if (!sawRoot) {
        log(QStringLiteral("%1: not a report template (no Report element)").arg(where));
        return false;
    }
    // This replaces baseDir as well, with the empty one of result, so a caller that needs it must
    // set it after read().
    out = std::move(result);
    return true;
}
