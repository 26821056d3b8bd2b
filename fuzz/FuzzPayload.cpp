// libFuzzer harness over the client's reading of a list reply. The first byte chooses where
// the bytes enter: even, they are the decoded dataset stream, loaded as LoadDataContent loads
// it; odd, they are the whole reply body, read as ReadPackDataReply reads it (the reply's
// JSON, its "datacontent" decoded from Base64 in place, the stream loaded). Whatever the
// bytes, the reading ends; a refusal carries a message and leaves the table closed; the
// payload decoded in place is the one decoded apart; an accepted table is consistent (its
// rows and columns agree, every cell has its column's type, every text is clean Unicode,
// the cells of a stream in the server's shape are what the JSON reader makes of it) and
// the same stream read again gives the same table.
#include "core/protocol/ServerReply.h"
#include "fuzz/FuzzText.h"
#include "platform/data/MemTable.h"
#include "platform/data/PayloadReader.h"
#include "platform/json/JsonReader.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
[[noreturn]] void fuzzPayloadBreach(const char *what)
{
    std::fprintf(stderr, "fuzz_payload: %s\n", what);
    std::abort();
}

void fuzzPayloadCheckText(const QString &text)
{
    if (!fuzzTextIsClean(text))
        fuzzPayloadBreach("a text holds a NUL or half of a surrogate pair");
}

// A cell's value has the type its column's kind gives it.
void fuzzPayloadCheckValue(const QVariant &v, FieldKind kind)
{
    if (!v.isValid())
        return;
    const int id = v.typeId();
    bool ok = false;
    switch (kind) {
    case FieldKind::Boolean:
        ok = id == QMetaType::Bool;
        break;
    case FieldKind::Date:
        ok = id == QMetaType::QDate && v.toDate().isValid();
        break;
    case FieldKind::Time:
        ok = id == QMetaType::QTime || id == QMetaType::LongLong;
        break;
    case FieldKind::DateTime:
    case FieldKind::TimeStamp:
        ok = id == QMetaType::QDateTime && v.toDateTime().isValid();
        break;
    case FieldKind::LargeInt:
        ok = id == QMetaType::LongLong;
        break;
    case FieldKind::Integer:
    case FieldKind::AutoInc:
        ok = id == QMetaType::Int;
        break;
    default:
        switch (storageClassOf(kind)) {
        case StorageClass::Float:
            ok = id == QMetaType::Double && std::isfinite(v.toDouble());
            break;
        case StorageClass::Text:
            ok = id == QMetaType::QString;
            if (ok)
                fuzzPayloadCheckText(v.toString());
            break;
        case StorageClass::Bytes:
            ok = id == QMetaType::QByteArray;
            break;
        case StorageClass::Int:
            ok = false;
            break;
        }
    }
    if (!ok)
        fuzzPayloadBreach("a cell's value is not of its column's type");
}

// Everything a reader of the table can see, as text, to compare two readings.
QByteArray fuzzPayloadDump(const MemTable &t)
{
    QByteArray out;
    for (const MemColumn &c : t.columns())
        out += c.name.toUtf8() + '|' + QByteArray::number(int(c.dataType)) + '|' +
               QByteArray::number(int(c.kind)) + '|' + QByteArray::number(c.size) + '|' +
               QByteArray::number(c.precision) + '|' + QByteArray::number(c.scale) + '|' +
               QByteArray::number(c.allowNull) + QByteArray::number(c.fixedLen) +
               QByteArray::number(c.readOnly) + QByteArray::number(c.autoInc) + '|' + c.caption.toUtf8() +
               '|' + c.originTable.toUtf8() + '|' + c.originColumn.toUtf8() + '\n';
    const auto cell = [&](int storageRow, int col) -> QByteArray {
        if (t.storedIsNull(storageRow, col))
            return "null";
        switch (t.storageClass(col)) {
        case StorageClass::Int:
            return QByteArray::number(t.storedInt(storageRow, col));
        case StorageClass::Float:
            return "f" + QByteArray::number(std::bit_cast<qint64>(t.storedFloat(storageRow, col)));
        case StorageClass::Text:
            return '"' + t.storedText(storageRow, col).toUtf8().toHex() + '"';
        case StorageClass::Bytes:
            return "x" + t.storedBytes(storageRow, col).toHex();
        }
        return {};
    };
    for (int r = 0; r < t.rowCount(); ++r) {
        out += QByteArray::number(t.storageRow(r)) + ':' + QByteArray::number(int(t.rowState(r)));
        for (int c = 0; c < t.columnCount(); ++c)
            out += ' ' + cell(t.storageRow(r), c);
        out += '\n';
    }
    for (const MemTable::Change &ch : t.pendingChanges()) {
        out += "change " + QByteArray::number(ch.storageRow) + ':' + QByteArray::number(int(ch.state));
        for (int c = 0; c < t.columnCount(); ++c)
            out += ' ' + t.originalValue(ch.storageRow, c).toString().toUtf8().toHex();
        out += '\n';
    }
    return out;
}

void fuzzPayloadCheckTable(MemTable &t)
{
    if (!t.isActive())
        fuzzPayloadBreach("an accepted table is not open");
    const int columns = t.columnCount();
    for (int c = 0; c < columns; ++c) {
        const MemColumn &col = t.column(c);
        if (t.storageClass(c) != storageClassOf(col.kind))
            fuzzPayloadBreach("a column is stored apart from its kind");
        fuzzPayloadCheckText(col.name);
        fuzzPayloadCheckText(col.caption);
        fuzzPayloadCheckText(col.originTable);
        fuzzPayloadCheckText(col.originColumn);
        const int found = t.fieldIndex(col.name);
        if (found < 0 || t.column(found).name.toLower() != col.name.toLower())
            fuzzPayloadBreach("a column is not found by its name");
    }
    // The visible rows and the deleted ones are every storage row once, in stream order.
    std::vector<int> deleted;
    for (const MemTable::Change &ch : t.pendingChanges()) {
        if (ch.state == MemTable::RowState::Deleted)
            deleted.push_back(ch.storageRow);
        else if (ch.state != MemTable::RowState::Inserted && ch.state != MemTable::RowState::Modified)
            fuzzPayloadBreach("a pending change in no change's state");
    }
    const int storageRows = t.rowCount() + int(deleted.size());
    std::vector<bool> seen(size_t(storageRows), false);
    int last = -1;
    for (int r = 0; r < t.rowCount(); ++r) {
        const int s = t.storageRow(r);
        if (s <= last || s >= storageRows)
            fuzzPayloadBreach("visible rows out of order or out of range");
        last = s;
        seen[size_t(s)] = true;
        const MemTable::RowState state = t.rowState(r);
        if (state == MemTable::RowState::Deleted || state == MemTable::RowState::Discarded)
            fuzzPayloadBreach("a deleted row is visible");
        for (int c = 0; c < columns; ++c) {
            const QVariant v = t.value(r, c);
            if (v.isValid() == t.isNull(r, c))
                fuzzPayloadBreach("a cell's value and its null flag disagree");
            fuzzPayloadCheckValue(v, t.column(c).kind);
        }
    }
    for (int s : deleted) {
        if (s < 0 || s >= storageRows || seen[size_t(s)])
            fuzzPayloadBreach("a deleted row is out of range or visible");
        seen[size_t(s)] = true;
    }
    for (const MemTable::Change &ch : t.pendingChanges())
        for (int c = 0; c < columns; ++c)
            fuzzPayloadCheckValue(t.originalValue(ch.storageRow, c), t.column(c).kind);
    t.first();
    if (t.eof() != t.isEmpty())
        fuzzPayloadBreach("the cursor disagrees with the rows");
}

// The first member named key in any case, as the reader matches names; null when absent.
const JsonValue *fuzzPayloadMember(const JsonValue &object, const char *key)
{
    if (!object.isObject())
        return nullptr;
    for (const JsonValue::Member &m : object.members())
        if (m.key.compare(QLatin1StringView(key), Qt::CaseInsensitive) == 0)
            return &m.value;
    return nullptr;
}

// A stream in the server's shape read by the JSON reader instead: rows of a "RowID" and an
// "Original" only, column names unlike in any case. Each text, whole-number, fractional,
// flag, date and binary cell of the table must be what that reading gives (null or left
// out: NULL). Other streams, and the
// rows from the first of another shape on, are not compared.
void fuzzPayloadCompareWithJson(const MemTable &t, QByteArrayView stream)
{
    if (stream.startsWith("\xEF\xBB\xBF"))
        stream = stream.sliced(3);
    const std::optional<JsonValue> doc = JsonReader::parseUtf8(stream);
    if (!doc)
        return;
    const JsonValue *fdbs = fuzzPayloadMember(*doc, "FDBS");
    const JsonValue *manager = fdbs ? fuzzPayloadMember(*fdbs, "Manager") : nullptr;
    const JsonValue *tables = manager ? fuzzPayloadMember(*manager, "TableList") : nullptr;
    if (!tables || !tables->isArray() || tables->size() == 0)
        return;
    const JsonValue *rowList = fuzzPayloadMember(tables->at(0), "RowList");
    const JsonValue *oldRowList = fuzzPayloadMember(tables->at(0), "TableRowList");
    const JsonValue *rows = rowList ? rowList : oldRowList;
    if (!rows || (rowList && oldRowList) || !rows->isArray() || rows->size() != t.rowCount())
        return;
    const int columns = t.columnCount();
    for (int c = 0; c < columns; ++c)
        for (int d = 0; d < c; ++d)
            if (t.column(c).name.compare(t.column(d).name, Qt::CaseInsensitive) == 0)
                return;
    using D = FieldDataType;
    for (int r = 0; r < rows->size(); ++r) {
        const JsonValue &row = rows->at(r);
        if (!row.isObject())
            return;
        const std::vector<JsonValue::Member> &members = row.members();
        size_t k = 0;
        if (k < members.size() && members[k].key == QLatin1StringView("RowID") && members[k].value.isNumber())
            ++k;
        const JsonValue *values = nullptr;
        if (k < members.size() && members[k].key == QLatin1StringView("Original"))
            values = &members[k++].value;
        if (k != members.size() || (values && !values->isObject() && !values->isNull()))
            return;
        // Members in column order; one naming an earlier column, or none, is passed over. An
        // ASCII name alike to one beyond ASCII only in Unicode's case folding (s and the long
        // s, k and the Kelvin sign) matches as the reader matches it only when escaped, which
        // the JSON tree does not show: such a stream is not compared.
        std::vector<const JsonValue *> expected(size_t(columns), nullptr);
        int next = 0;
        const auto ascii = [](const QString &text) {
            return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; });
        };
        if (values && values->isObject())
            for (const JsonValue::Member &m : values->members())
                for (int c = next; c < columns; ++c)
                    if (m.key.compare(t.column(c).name, Qt::CaseInsensitive) == 0) {
                        if (ascii(m.key) != ascii(t.column(c).name))
                            return;
                        expected[size_t(c)] = &m.value;
                        next = c + 1;
                        break;
                    }
        const int s = t.storageRow(r);
        for (int c = 0; c < columns; ++c) {
            const JsonValue *v = expected[size_t(c)];
            const D type = t.column(c).dataType;
            const bool text = (type >= D::AnsiString && type <= D::WideHMemo) || type == D::GUID ||
                              (type >= D::TimeIntervalFull && type <= D::TimeIntervalDS);
            const bool whole = type >= D::SByte && type <= D::UInt64;
            const bool fraction = type >= D::Single && type <= D::FmtBCD;
            const bool binary = type >= D::ByteString && type <= D::HBFile;
            if (!text && !whole && !fraction && !binary && type != D::Boolean && type != D::Date)
                continue;
            if (!v || v->isNull()) {
                if (!t.storedIsNull(s, c))
                    fuzzPayloadBreach("a cell the JSON reading leaves NULL is not");
                continue;
            }
            if (t.storedIsNull(s, c))
                fuzzPayloadBreach("a cell the JSON reading gives a value is NULL");
            if (text) {
                if (!v->isString() || t.storedText(s, c) != v->text())
                    fuzzPayloadBreach("a text differs from the JSON reading's");
            } else if (type == D::Boolean) {
                if (!v->isBool() || t.storedInt(s, c) != (v->toBool() ? 1 : 0))
                    fuzzPayloadBreach("a flag differs from the JSON reading's");
            } else if (fraction) {
                // Correctly rounded both ways: the same bits.
                const QByteArray digits = v->text().toLatin1();
                double d = 0;
                const auto end = digits.constData() + digits.size();
                const auto read = std::from_chars(digits.constData(), end, d);
                if (read.ec == std::errc() && read.ptr == end &&
                    std::bit_cast<qint64>(t.storedFloat(s, c)) != std::bit_cast<qint64>(d))
                    fuzzPayloadBreach("a number with a fraction differs from the JSON reading's");
            } else if (binary) {
                if (t.storedBytes(s, c) != QByteArray::fromHex(v->text().toLatin1()))
                    fuzzPayloadBreach("bytes differ from the JSON reading's");
            } else if (type == D::Date) {
                const QDate date = QDate::fromString(v->text(), QStringLiteral("yyyyMMdd"));
                if (!date.isValid() || t.storedInt(s, c) != date.toJulianDay())
                    fuzzPayloadBreach("a date differs from the JSON reading's");
            } else if (v->isNumber()) {
                bool ok = false;
                const qint64 n = v->text().toLongLong(&ok);
                if (ok && t.storedInt(s, c) != n)
                    fuzzPayloadBreach("a whole number differs from the JSON reading's");
            }
        }
    }
}

// As LoadDataContent: an empty stream is not loaded; what is read is checked and read again
// from a copy of its own exact size, so that a read past its end is one past the allocation.
void fuzzPayloadLoad(QByteArrayView stream)
{
    MemTable table;
    if (stream.isEmpty())
        return;
    QString error;
    if (!PayloadReader::load(table, stream, &error)) {
        if (error.isEmpty())
            fuzzPayloadBreach("a refusal without a message");
        if (table.isActive() || table.columnCount() != 0 || table.rowCount() != 0)
            fuzzPayloadBreach("a refused stream left a table");
        return;
    }
    fuzzPayloadCheckTable(table);
    fuzzPayloadCompareWithJson(table, stream);
    const QByteArray first = fuzzPayloadDump(table);
    const std::vector<char> copy(stream.begin(), stream.end());
    QString again;
    if (!PayloadReader::load(table, QByteArrayView(copy.data(), qsizetype(copy.size())), &again))
        fuzzPayloadBreach("a stream read once is refused the second time");
    if (fuzzPayloadDump(table) != first)
        fuzzPayloadBreach("a stream read twice gives two tables");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // libFuzzer's buffer ends with the input, so the stream ends at the allocation's end.
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if ((data[0] & 1) == 0) {
        fuzzPayloadLoad(bytes);
        return 0;
    }
    // Only the reply holds its body, as after the transfer, so the payload is decoded in place.
    ServerReply reply = ServerReply::fromBody(bytes.toByteArray());
    if (!reply.ok()) {
        if (reply.error().isEmpty())
            fuzzPayloadBreach("a refused reply without a message");
        return 0;
    }
    QByteArrayView content;
    if (!reply.readBase64View(QStringLiteral("datacontent"), content))
        return 0;
    // The same reply while another holds its body too: decoded apart, the same bytes.
    const QByteArray body = bytes.toByteArray();
    ServerReply shared = ServerReply::fromBody(body);
    QByteArrayView apart;
    if (!shared.readBase64View(QStringLiteral("datacontent"), apart) || apart != content)
        fuzzPayloadBreach("the payload decoded in place differs from the one decoded apart");
    fuzzPayloadLoad(content);
    int page = 0, count = 0;
    if (reply.readInt(QStringLiteral("datapage"), page))
        reply.readInt(QStringLiteral("datacount"), count);
    return 0;
}
