/*
 * Reads a compound document in stages: open() gathers the sector numbers of the allocation table,
 * loads that table, reads the directory through it and last the mini stream with its own table.
 * The order matters, because chain() follows links in tables that must already be filled. After a
 * successful open(), stream() looks an entry up by name and hands its start and size to chain(),
 * which copies the bytes out of m_bytes or m_miniStream. Failures come back as false or nullopt
 * with a message.
 */
#include "platform/sheet/CompoundFile.h"

#include <QtEndian>

namespace {

constexpr quint32 kCompoundEndOfChain = 0xFFFFFFFE;
constexpr quint32 kCompoundFreeSector = 0xFFFFFFFF;
constexpr int kCompoundMiniSector = 64;

// Does no bounds check: the caller must know that four bytes exist at that offset.
quint32 compoundU32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 compoundU16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

QString compoundDamaged(const QString &what)
{
    return QStringLiteral("文件已损坏：%1").arg(what);
}

} // namespace

bool CompoundFile::hasSignature(const QByteArray &head)
{
    static const QByteArray magic = QByteArray::fromHex("D0CF11E0A1B11AE1");
    return head.startsWith(magic);
}

bool CompoundFile::open(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    m_bytes = bytes;
    m_fat.clear();
    m_miniFat.clear();
    m_miniStream.clear();
    m_entries.clear();
    // 512 bytes cover every header field read below; the last of the 109 slots sits at 76 + 4 ×
    // 108 = 508.
    if (bytes.size() < 512 || !hasSignature(bytes))
        return fail(QStringLiteral("不是Excel工作簿（.xls或.xlsx）。"));
    const quint16 shift = compoundU16(bytes, 30);
    if (shift != 9 && shift != 12)
        return fail(compoundDamaged(QStringLiteral("扇区大小无效。")));
    m_sectorSize = 1 << shift;
    // The header takes up one sector's room, and a partial last sector counts: 1,300 bytes in
    // 512-byte sectors give 1299 / 512 = 2.
    m_sectorCount = quint32((bytes.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize);
    if (bytes.size() < m_sectorSize)
        return fail(compoundDamaged(QStringLiteral("文件不完整。")));
    m_miniCutoff = compoundU32(bytes, 56);

    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    QVector<quint32> fatSectors;
    for (int i = 0; i < 109; ++i)
        fatSectors << compoundU32(bytes, 76 + 4 * i);
    const int perSector = m_sectorSize / 4;
    quint32 difat = compoundU32(bytes, 68);
    // The step bound ends a chain that links back on itself.
    for (quint32 steps = 0; difat != kCompoundEndOfChain && difat != kCompoundFreeSector; ++steps) {
        if (difat >= m_sectorCount || steps > m_sectorCount)
            return fail(compoundDamaged(QStringLiteral("扇区分配表无效。")));
        const qsizetype at = qsizetype(difat + 1) * m_sectorSize;
        if (at + m_sectorSize > bytes.size())
            return fail(compoundDamaged(QStringLiteral("文件不完整。")));
        // The last slot of a DIFAT sector is the link to the next one, so it is left out here.
        for (int i = 0; i < perSector - 1; ++i)
            fatSectors << compoundU32(bytes, at + 4 * i);
        difat = compoundU32(bytes, at + 4 * (perSector - 1));
    }
    for (const quint32 s : fatSectors) {
        if (s == kCompoundFreeSector || s == kCompoundEndOfChain)
            continue;
        const qsizetype at = qsizetype(s + 1) * m_sectorSize;
        if (s >= m_sectorCount || at + m_sectorSize > bytes.size())
            return fail(compoundDamaged(QStringLiteral("扇区分配表无效。")));
        // This also keeps a list that repeats sectors from growing m_fat without end.
        if (m_fat.size() >= qsizetype(m_sectorCount) + perSector)
            break; // entries beyond the file's sectors are never used
        for (int i = 0; i < perSector; ++i)
            m_fat << compoundU32(bytes, at + 4 * i);
    }

    QString why;
    // No size is at hand for the directory, so its chain is followed to the end.
    const std::optional<QByteArray> dir = chain(compoundU32(bytes, 48), 0, false, &why, true);
    if (!dir)
        return fail(why);
    for (qsizetype at = 0; at + 128 <= dir->size(); at += 128) {
        Entry e;
        e.type = quint8(dir->at(at + 66));
        if (e.type == 0)
            continue;
        // The stored length is in bytes and counts the closing null: "Workbook" has 18, so 18 / 2
        // - 1 = 8 characters. The cap keeps a false length inside the 64-byte name field, and qMax
        // turns a length of 0 into an empty name.
        const int nameBytes = qMin<int>(compoundU16(*dir, at + 64), 64);
        e.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir->constData() + at),
                                    qMax(0, nameBytes / 2 - 1));
        e.start = compoundU32(*dir, at + 116);
        e.size = compoundU32(*dir, at + 120);
        // With 512-byte sectors the upper half of the size is ignored, whatever it holds.
        if (m_sectorSize == 4096)
            e.size |= quint64(compoundU32(*dir, at + 124)) << 32;
        m_entries << e;
    }
    if (m_entries.isEmpty() || m_entries.first().type != 5)
        return fail(compoundDamaged(QStringLiteral("目录无效。")));

    // The mini stream lives in the root entry's chain; its table in the miniFAT chain.
    const Entry &root = m_entries.first();
    const quint32 miniFatStart = compoundU32(bytes, 60);
    // Without a mini stream both mini members stay empty, and chain() then refuses any small
    // stream that claims a size above zero.
    if (root.size > 0) {
        std::optional<QByteArray> mini = chain(root.start, root.size, false, &why);
        if (!mini)
            return fail(why);
        m_miniStream = *mini;
        const std::optional<QByteArray> table =
            chain(miniFatStart, quint64(compoundU32(bytes, 64)) * m_sectorSize, false, &why);
        if (!table)
            return fail(why);
        for (qsizetype at = 0; at + 4 <= table->size(); at += 4)
            m_miniFat << compoundU32(*table, at);
    }
    return true;
}

const CompoundFile::Entry *CompoundFile::find(const QString &name) const
{
    for (const Entry &e : m_entries)
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool CompoundFile::hasStream(const QString &name) const
{
    return find(name) != nullptr;
}

std::optional<QByteArray> CompoundFile::stream(const QString &name, QString *error) const
{
    const Entry *e = find(name);
    if (!e) {
        if (error)
            *error = compoundDamaged(QStringLiteral("找不到工作簿数据。"));
        return std::nullopt;
    }
    // The size alone decides where the start number points: below the cutoff it counts mini
    // sectors, otherwise sectors of the file.
    return chain(e->start, e->size, e->size < m_miniCutoff, error);
}

std::optional<QByteArray> CompoundFile::chain(quint32 start, quint64 size, bool mini, QString *error,
                                              bool toEnd) const
{
    const auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = compoundDamaged(why);
        return std::nullopt;
    };
    const QVector<quint32> &table = mini ? m_miniFat : m_fat;
    const int unit = mini ? kCompoundMiniSector : m_sectorSize;
    const qint64 available = mini ? m_miniStream.size() : qint64(m_sectorCount) * m_sectorSize;
    if (toEnd)
        size = quint64(available);
    // This comes before reserve(), so a claimed size cannot make it allocate more than the sectors
    // could hold.
    if (size > quint64(available))
        return fail(QStringLiteral("数据流长度无效。"));
    QByteArray out;
    if (!toEnd)
        out.reserve(qsizetype(size));
    quint32 sector = start;
    const quint32 maxSteps = quint32(available / unit) + 1;
    // Each pass appends at least one byte, so the walk ends at size at the latest. A size of 0
    // gives an empty result without a look at start.
    for (quint32 steps = 0; quint64(out.size()) < size; ++steps) {
        if (sector == kCompoundEndOfChain)
            break;
        if (steps > maxSteps || sector >= quint32(table.size()))
            return fail(QStringLiteral("扇区链无效。"));
        // File sectors are numbered from behind the header, mini sectors from the first byte of
        // their stream: number 3 lies at 4 × 512 = 2048 or at 3 × 64 = 192.
        const qsizetype at = mini ? qsizetype(sector) * unit : qsizetype(sector + 1) * unit;
        const QByteArray &source = mini ? m_miniStream : m_bytes;
        if (at >= source.size())
            return fail(QStringLiteral("扇区链无效。"));
        // The last piece may be short: a 100-byte stream in mini sectors takes 64 bytes, then 36.
        const qsizetype take =
            qMin<qsizetype>(qMin<qsizetype>(unit, source.size() - at), qsizetype(size) - out.size());
        out.append(source.constData() + at, take);
        sector = table.at(sector);
    }
    if (!toEnd && quint64(out.size()) < size)
        return fail(QStringLiteral("数据流不完整。"));
    return out;
}
