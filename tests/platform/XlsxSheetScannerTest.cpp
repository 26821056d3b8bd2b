// The worksheet scanner against Qt's XML reader: the same part, read by both, gives the
// same elements, attributes and texts, and a part one of them refuses the other refuses too.
#include "platform/sheet/XlsxSheetScanner.h"
#include "platform/sheet/ZipArchive.h"
#include "platform/sheet/ZipXmlPart.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

// The name ends up in the test's own name, where googletest accepts letters, digits and
// underscores and wants no two alike. The bytes of xml go into the archive as they are, so a case
// may hold another encoding or malformed input.
struct ScannerCase
{
    const char *name;
    QByteArray xml;
};

// What a reader of the part sees: each tag with the attributes the worksheet reader asks
// for, the text between tags joined, and whether the part was refused.
struct ScannedPart
{
    // In reading order: a start tag as scannedStart writes it, an end tag as "</name>", and text
    // with "text:" in front. An empty text gives no entry.
    QStringList tokens;
    // Taken from the part's error once the reading has stopped. The tokens read up to that point
    // stay in the list.
    bool refused = false;
};

// The scanner gives a name only to compare with; these are the ones the parts here hold.
const char *const kScannedNames[] = {"worksheet", "sheetData", "row", "c",   "v", "is",
                                     "t",         "r",         "rPh", "rPr", "b"};

// Writes one start tag as a string, such as "<c r=A1 localR=A1 t=s s=>". The values go into one
// arg() call, which replaces all places at once, so a value that holds "%2" itself is not
// expanded. An attribute that is missing and one that is empty look the same here.
QString scannedStart(QStringView name, QStringView r, QStringView localR, QStringView t, QStringView s)
{
    return QStringLiteral("<%1 r=%2 localR=%3 t=%4 s=%5>").arg(name, r, localR, t, s);
}

// Turns a name outside the list into "?", because that is all the scanner side can say about it.
// QXmlStreamReader::name() leaves out the prefix, so "x:row" comes here as "row". Elements such as
// "w" or "a" in the namespace cases compare as "?" on both sides; a case that depends on another
// name needs it added to kScannedNames.
QString scannerQtName(QStringView name)
{
    for (const char *n : kScannedNames)
        if (name == QLatin1String(n))
            return name.toString();
    return QStringLiteral("?");
}

ScannedPart scannerReadWithQt(ZipArchive &zip)
{
    // This side is the reference. Its output must be built the same way as in
    // scannerReadWithScanner, so a change to the token format has to be made in both.
    ScannedPart out;
    ZipXmlPart part(zip, QStringLiteral("s.xml"), 1 << 24);
    QString text;
    // Text is collected and written just before the next tag or at the end, because the two
    // readers may cut one text into different pieces. On this side a comment or instruction does
    // not flush, so "1<!-- <c> -->2<?pi <x>?>3" comes out as the single entry "text:123".
    const auto flush = [&] {
        if (!text.isEmpty())
            out.tokens << QStringLiteral("text:") + text;
        text.clear();
    };
    // The loop ends when next() returns false, be it at the end of the part or at an error; which
    // of the two it was is asked from part.error() further down.
    while (part.next()) {
        QXmlStreamReader &xml = part.xml();
        // Qt reports CDATA and white space between tags as characters too, so both count as text
        // in the comparison.
        if (xml.isCharacters()) {
            text += xml.text();
            continue;
        }
        if (xml.isStartElement()) {
            flush();
            // The first non-empty attribute with the local name r, whatever its prefix. In the
            // "prefixes" case the row has y:r="3": looking up "r" by its full name finds nothing,
            // while localR becomes 3.
            QString localR;
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == u"r" && localR.isEmpty())
                    localR = a.value().toString();
            const QXmlStreamAttributes a = xml.attributes();
            out.tokens << scannedStart(scannerQtName(xml.name()), a.value(QLatin1String("r")), localR,
                                       a.value(QLatin1String("t")), a.value(QLatin1String("s")));
        } else if (xml.isEndElement()) {
            // Qt also reports an end for an element closed in its own tag, so "<c/>" gives a start
            // and an end entry, and the scanner has to do the same.
            flush();
            out.tokens << QStringLiteral("</%1>").arg(scannerQtName(xml.name()));
        }
    }
    // Text after the last tag has no following tag to write it, so it is flushed here.
    flush();
    out.refused = !part.error().isEmpty();
    return out;
}

// The same walk with the scanner. It opens its own ZipXmlPart with the same arguments as the Qt
// side, so a difference in the result comes from the reading.
ScannedPart scannerReadWithScanner(ZipArchive &zip)
{
    ScannedPart out;
    ZipXmlPart part(zip, QStringLiteral("s.xml"), 1 << 24);
    XlsxSheetScanner xml(part);
    QString text;
    const auto flush = [&] {
        if (!text.isEmpty())
            out.tokens << QStringLiteral("text:") + text;
        text.clear();
    };
    // Four separate strings, because the results of all four attribute() calls are used together
    // in one scannedStart call. C++ also leaves the order in which those arguments are evaluated
    // open, so no call may rely on another having run first.
    QString r, localR, t, s;
    // The scanner has two closing tokens, Done and Failed. Both leave the loop in the same way,
    // and the refusal is read from the part afterwards, as on the Qt side.
    for (XlsxSheetScanner::Token token;
         (token = xml.next()) != XlsxSheetScanner::Token::Done && token != XlsxSheetScanner::Token::Failed;) {
        if (token == XlsxSheetScanner::Token::Text) {
            // Appends instead of replacing, since one text may arrive as several Text tokens. It
            // becomes an entry at the next tag.
            xml.appendText(text, std::numeric_limits<qsizetype>::max());
            continue;
        }
        flush();
        // Does the work of scannerQtName the other way round: the scanner is asked about each
        // listed name in turn, and "?" stays if none fits.
        QString name = QStringLiteral("?");
        for (const char *n : kScannedNames)
            if (xml.isNamed(n))
                name = QString::fromLatin1(n);
        // The second lookup of r passes true, and its result is compared with Qt's search by local
        // name; the first is compared with the lookup by full name.
        if (token == XlsxSheetScanner::Token::Start)
            out.tokens << scannedStart(name, xml.attribute("r", r), xml.attribute("r", localR, true),
                                       xml.attribute("t", t), xml.attribute("s", s));
        else
            out.tokens << QStringLiteral("</%1>").arg(name);
    }
    flush();
    out.refused = !part.error().isEmpty();
    return out;
}

// Packs xml as the single entry "s.xml", the name both readers open, and returns the path of the
// archive. An empty string means that some step failed.
QString scannerWriteZip(const QString &folder, const QByteArray &xml)
{
    const QString path = folder + QStringLiteral("/part.zip");
    zipFile z = zipOpen64(QFile::encodeName(path).constData(), 0);
    if (!z)
        return {};
    zip_fileinfo info{};
    // A later step is skipped once ok is false, except the two closing calls. They stand to the
    // left of && so that they run after a failure too and the archive handle is released.
    bool ok =
        zipOpenNewFileInZip64(z, "s.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(z, xml.constData(), unsigned(xml.size())) == ZIP_OK;
    ok = zipCloseFileInZip(z) == ZIP_OK && ok;
    ok = zipClose(z, nullptr) == ZIP_OK && ok;
    return ok ? path : QString();
}

// Puts the cells into a well-formed sheet. Some cases cut the result by bytes and depend on these
// exact strings: the text before the cells is 56 + 77 + 11 = 144 bytes, so left(150) in
// "cut_in_a_tag" keeps "<row><" and stops within the c tag. The closing tags are 24 bytes, so
// chopped(20) in "unclosed" keeps "</sh". Changing the wrapper moves those cuts.
QByteArray scannerSheetOf(const QByteArray &cells)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           cells + "</sheetData></worksheet>";
}

// Converts the whole text, declaration included, so the caller has to write the matching encoding
// name into it. With bom false the bytes start directly with the "<" in two bytes, and a reader
// must tell the byte order from that.
QByteArray scannerEncoded(QStringConverter::Encoding encoding, const QByteArray &utf8, bool bom)
{
    QStringEncoder encoder(encoding,
                           bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(QString::fromUtf8(utf8));
}

// Long texts cross the scanner's reads and pieces: references, line ends and characters of
// two to four bytes at every place.
QByteArray scannerLongText(int repeats, const QByteArray &unit)
{
    // Round i adds the first 1 + i % size bytes of the unit and then the whole unit, so the
    // repeats do not fall at a fixed distance. For the 7 bytes of "ab-c>\r\n" seven rounds add 28
    // + 49 = 77 bytes, and 9000 rounds give 98995. The unit must not be empty, because its size is
    // the divisor.
    QByteArray out;
    for (int i = 0; i < repeats; ++i)
        out += unit.left(1 + i % unit.size()) + unit;
    return out;
}

// No case says whether it should be accepted: the test compares the two readers and takes Qt's
// verdict as the right one. The group headings in the list are therefore a guide for people and
// are not checked.
std::vector<ScannerCase> scannerCases()
{
    const QByteArray mixed = "a&amp;b\r\nc\r&#x4E2D;\xE6\x96\x87\xF0\x9F\x98\x80&lt;&#10;\t ";
    // Some literals are split in two, as in "noncharacter", because a \x escape takes in all hex
    // digits that follow it; without the split the letter b would become part of the escape.
    return {
        {"plain",
         scannerSheetOf(
             "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"2\"><v>1.5</v></c></row>")},
        {"no_refs", scannerSheetOf("<row><c><v>1</v></c><c t=\"b\"><v>1</v></c></row><row><c/></row>")},
        {"prefixes",
         "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:y=\"urn:y\"><x:sheetData><x:row y:r=\"3\"><x:c r=\"A3\" y:t=\"s\" t=\"n\"><x:v>2</x:v>"
         "</x:c></x:row></x:sheetData></x:worksheet>"},
        {"entities",
         scannerSheetOf("<row><c t=\"str\"><v>&lt;&gt;&amp;&quot;&apos;&#20013;&#x6587;&#x1F600;&#9;</v></c>"
                        "<c r=\"&#65;1\" t='s&#x74;r'><v>x</v></c></row>")},
        {"cdata", scannerSheetOf("<row><c t=\"str\"><v><![CDATA[1<2&3]]]]><![CDATA[>\r\n]]></v></c></row>")},
        {"comments_and_instructions",
         scannerSheetOf("<!-- a - b -><row><c><v>1<!-- <c> -->2<?pi <x>?>3</v></c></row>")},
        {"line_ends",
         scannerSheetOf("<row><c t=\"inlineStr\"><is><t xml:space=\"preserve\">a\r\nb\rc\n\r\n</t></is></c>"
                        "<c r=\"\tB1\r\n\" t=\" s\nx\r\"><v>1</v></c></row>")},
        {"quotes_and_spaces", scannerSheetOf("<row r = '1' ><c r='A1'\n t = \"s\" ><v >0</v ></c ></row\n>")},
        {"rich_text",
         scannerSheetOf("<row><c t=\"inlineStr\"><is><r><rPr><b/></rPr><t>粗</t></r><r><t>体</t></r>"
                        "<rPh><t>ふ</t></rPh></is></c></row>")},
        {"utf8_text", scannerSheetOf("<row><c t=\"str\"><v>螺丝 M6 \xF0\x9F\x98\x80 é</v></c></row>")},
        {"bom", "\xEF\xBB\xBF" + scannerSheetOf("<row><c><v>1</v></c></row>")},
        {"no_declaration", "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>\n\n"},
        {"utf16le_bom",
         scannerEncoded(QStringConverter::Utf16LE,
                        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet><sheetData><row><c t=\"str\">"
                        "<v>中文\xF0\x9F\x98\x80</v></c></row></sheetData></worksheet>",
                        true)},
        {"utf16be",
         scannerEncoded(QStringConverter::Utf16BE,
                        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet><c><v>中</v></c></worksheet>",
                        true)},
        {"utf16le_no_bom",
         scannerEncoded(QStringConverter::Utf16LE,
                        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet><c><v>中</v></c></worksheet>",
                        false)},
        {"utf16be_no_bom",
         scannerEncoded(QStringConverter::Utf16BE,
                        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet><c><v>中</v></c></worksheet>",
                        false)},
        {"latin1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><c><v>caf\xE9</v></c></worksheet>"},
        {"long_text",
         scannerSheetOf("<row><c t=\"str\"><v>" + scannerLongText(6000, mixed) + "</v></c></row>")},
        {"long_cdata", scannerSheetOf("<row><c t=\"str\"><v><![CDATA[" +
                                      scannerLongText(9000, "ab]]c\r\n\xE4\xB8\xAD]") + "]]></v></c></row>")},
        {"long_comment",
         scannerSheetOf("<!--" + scannerLongText(9000, "ab-c>\r\n") + "--><row><c><v>1</v></c></row>")},
        {"long_attribute",
         scannerSheetOf("<row><c r=\"A1\" t=\"" + scannerLongText(9000, "x&amp;\t\r\n\xE4\xB8\xAD") +
                        "\"><v>1</v></c></row>")},
        {"many_cells", scannerSheetOf(scannerLongText(
                           30000, "<row><c t=\"s\"><v>0</v></c><c r=\"B7\"><v>1e-7</v></c></row>"))},
        {"references_with_zeros",
         scannerSheetOf("<row><c t=\"str\"><v>&#x0000000041;&#00000000066;</v></c></row>")},
        {"reference_too_large", scannerSheetOf("<row><c t=\"str\"><v>&#x110000;&#4294967361;</v></c></row>")},
        {"noncharacter", scannerSheetOf("<row><c t=\"str\"><v>a\xEF\xBF\xBE"
                                        "b</v></c></row>")},
        {"delete_character", scannerSheetOf("<row><c t=\"str\"><v>a\x7F\xC2\x80"
                                            "b</v></c></row>")},
        {"markup_after_root", scannerSheetOf("") + "\n<!-- end --><?pi x?>\n"},
        // Namespaces and the declaration, read or refused alike.
        {"prefix_declared_around",
         "<w xmlns:p=\"urn:p\"><p:row><c p:r=\"1\" xml:space=\"preserve\"/></p:row></w>"},
        {"prefix_declared_on_itself", "<w><p:row xmlns:p=\"urn:p\" p:r=\"1\"/></w>"},
        {"element_prefix_undeclared", "<w><p:row/></w>"},
        {"attribute_prefix_undeclared", "<w xmlns:q=\"urn:q\"><row p:r=\"1\"/></w>"},
        {"prefix_out_of_scope", "<w><a xmlns:p=\"urn:p\"/><p:row/></w>"},
        {"prefix_bound_to_nothing", "<w xmlns:p=\"\"><p:row/></w>"},
        {"unused_prefix_bound_to_nothing", "<w xmlns:p=\"\"><row/></w>"},
        {"prefix_xmlns_on_an_element", "<w><xmlns:row/></w>"},
        {"declaration_single_quotes", "<?xml version='1.0' encoding = 'utf-8'  standalone='no' ?><w/>"},
        {"declaration_version_only", "<?xml version=\"1.0\"?><w/>"},
        {"declaration_version_1_1", "<?xml version=\"1.1\"?><w/>"},
        {"declaration_unknown_attribute", "<?xml version=\"1.0\" enc5meng=\"UTF-8\"?><w/>"},
        {"declaration_without_version", "<?xml encoding=\"UTF-8\"?><w/>"},
        {"declaration_out_of_order", "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><w/>"},
        {"declaration_twice", "<?xml version=\"1.0\" version=\"1.0\"?><w/>"},
        {"declaration_standalone_maybe", "<?xml version=\"1.0\" standalone=\"maybe\"?><w/>"},
        {"declaration_touching", "<?xml version=\"1.0\"encoding=\"UTF-8\"?><w/>"},
        // Refused by both.
        {"mismatched_tags", scannerSheetOf("<row><c><v>1</c></v></row>")},
        {"unclosed", scannerSheetOf("<row><c><v>1</v></c>").chopped(20)},
        {"cut_in_a_tag", scannerSheetOf("<row><c r=\"A1\"><v>1</v></c></row>").left(150)},
        {"unknown_entity", scannerSheetOf("<row><c><v>&nbsp;</v></c></row>")},
        {"bare_ampersand", scannerSheetOf("<row><c><v>a & b</v></c></row>")},
        {"zero_reference", scannerSheetOf("<row><c><v>&#0;</v></c></row>")},
        {"surrogate_reference", scannerSheetOf("<row><c><v>&#xD800;</v></c></row>")},
        {"lt_in_attribute", scannerSheetOf("<row><c r=\"A<1\"><v>1</v></c></row>")},
        {"duplicate_attribute", scannerSheetOf("<row><c r=\"A1\" r=\"B1\"><v>1</v></c></row>")},
        {"attribute_unquoted", scannerSheetOf("<row><c r=A1><v>1</v></c></row>")},
        {"attributes_touching", scannerSheetOf("<row><c r=\"A1\"t=\"s\"><v>1</v></c></row>")},
        {"text_after_root", scannerSheetOf("") + "x"},
        {"second_root", scannerSheetOf("") + "<worksheet/>"},
        {"text_before_root", "x<worksheet/>"},
        {"control_character", scannerSheetOf("<row><c><v>1\x01</v></c></row>")},
        {"bad_utf8", scannerSheetOf("<row><c><v>\xC3\x28</v></c></row>")},
        {"overlong_utf8", scannerSheetOf("<row><c><v>\xC0\xBC</v></c></row>")},
        {"encoded_surrogate", scannerSheetOf("<row><c><v>\xED\xA0\x80</v></c></row>")},
        {"cut_utf8", scannerSheetOf("").chopped(1) + "\xE4\xB8"},
        {"double_hyphen_in_comment", scannerSheetOf("<!-- a -- b --><row/>")},
        {"cdata_end_in_text", scannerSheetOf("<row><c><v>]]></v></c></row>")},
        {"document_type",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><worksheet>&a;</worksheet>"},
        {"late_declaration", "<worksheet><?xml version=\"1.0\"?></worksheet>"},
        {"empty", ""},
        {"only_declaration", "<?xml version=\"1.0\"?>"},
        {"cdata_outside_root", "<![CDATA[x]]><worksheet/>"},
        {"empty_element_name", scannerSheetOf("<row><><v>1</v></></row>")},
    };
}

// Empty, but TEST_P needs a class that carries the parameter type.
class XlsxSheetScannerTest : public ::testing::TestWithParam<ScannerCase>
{
};

TEST_P(XlsxSheetScannerTest, ReadsThePartAsQtsXmlReaderDoes)
{
    // Declared before the archive, so the archive object is destroyed first and the folder is
    // removed after it.
    QTemporaryDir dir;
    const QString path = scannerWriteZip(dir.path(), GetParam().xml);
    ASSERT_FALSE(path.isEmpty());
    ZipArchive zip;
    ASSERT_TRUE(zip.open(path, 10));
    // Both reads use the same open archive one after the other, and each starts its own part from
    // the beginning.
    const ScannedPart qt = scannerReadWithQt(zip);
    const ScannedPart ours = scannerReadWithScanner(zip);
    // An EXPECT, so that after a differing verdict the tokens are still compared and show where
    // the readings part.
    EXPECT_EQ(ours.refused, qt.refused);
    // For a refused part the tokens are left out, as the two readers may notice the same error at
    // different places and have given a different number of tokens by then.
    if (!qt.refused) {
        // Must stop the test when the sizes differ, since the loop below uses the same index in
        // both lists.
        ASSERT_EQ(ours.tokens.size(), qt.tokens.size());
        for (qsizetype i = 0; i < qt.tokens.size(); ++i)
            ASSERT_EQ(ours.tokens.at(i), qt.tokens.at(i)) << "token " << i;
    }
}

// The list is built once when the tests are registered. The generator makes the case readable in
// the output, for example ".../plain" in place of a number.
INSTANTIATE_TEST_SUITE_P(Parts, XlsxSheetScannerTest, ::testing::ValuesIn(scannerCases()),
                         [](const ::testing::TestParamInfo<ScannerCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
