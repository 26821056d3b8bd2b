/*
 * Translates column type names to FieldDataType and back, and sorts types into field kinds,
 * storage classes and text or number groups. A column's type name goes through
 * fieldDataTypeFromName, then fieldKindFor with its size and flags, and the resulting kind goes to
 * the last three functions. The name table is indexed by the enum's value, so a new type needs its
 * name at the same position in kNames as in FieldDataType.
 */
#include "platform/data/FieldType.h"

#include <array>
#include <string_view>

namespace {
// clang-format off
constexpr std::array<std::string_view, 41> kNames = {
    "Unknown", "Boolean", "SByte", "Int16", "Int32", "Int64", "Byte", "UInt16", "UInt32", "UInt64",
    "Single", "Double", "Extended", "Currency", "BCD", "FmtBCD",
    "Date", "Time", "DateTime", "DateTimeStamp", "TimeIntervalFull", "TimeIntervalYM", "TimeIntervalDS",
    "AnsiString", "Memo", "HMemo", "WideString", "WideMemo", "XML", "WideHMemo",
    "ByteString", "Blob", "HBlob", "HBFile", "GUID",
    "RowSetRef", "CursorRef", "RowRef", "ArrayRef", "ParentRowRef", "Object"};
// clang-format on
} // namespace

FieldDataType fieldDataTypeFromName(QStringView name, bool *ok)
{
    // No two names differ only in case; case folding keeps the length, so a name of another
    // length is passed over without a comparison.
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (size_t(name.size()) != kNames[i].size())
            continue;
        if (name.compare(QLatin1StringView(kNames[i].data(), qsizetype(kNames[i].size())),
                         Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            // The index is the enum value. For "int32" the two seven-letter names are passed over,
            // SByte and Int16 are compared and differ, and index 4 matches, which is Int32.
            return FieldDataType(i);
        }
    }
    // ok tells an unrecognised name from the text "Unknown", which is a valid name and returns the
    // same value with ok true.
    if (ok)
        *ok = false;
    return FieldDataType::Unknown;
}

QString fieldDataTypeName(FieldDataType t)
{
    // t must be a declared enumerator, as the array index is not range-checked.
    return QString::fromLatin1(kNames[size_t(t)].data(), qsizetype(kNames[size_t(t)].size()));
}

FieldKind fieldKindFor(FieldDataType t, bool fixedLen, int size, bool autoInc)
{
    using D = FieldDataType;
    switch (t) {
    case D::WideString:
        // Size is tested before fixedLen, so an overlong fixed-length column becomes a memo too. A
        // size of 32767 still gives a string field and 32768 a memo.
        if (size > kMaxStringFieldSize)
            return FieldKind::WideMemo;
        return fixedLen ? FieldKind::FixedWideChar : FieldKind::WideString;
    case D::AnsiString:
        if (size > kMaxStringFieldSize)
            return FieldKind::Memo;
        return fixedLen ? FieldKind::FixedChar : FieldKind::String;
    case D::Memo: case D::HMemo: return FieldKind::Memo;
    case D::WideMemo: case D::WideHMemo: case D::XML: return FieldKind::WideMemo;
    case D::DateTimeStamp: return FieldKind::TimeStamp;
    case D::DateTime: return FieldKind::DateTime;
    case D::Date: return FieldKind::Date;
    case D::Time: return FieldKind::Time;
    case D::Boolean: return FieldKind::Boolean;
    case D::ByteString: return FieldKind::Bytes;
    case D::Blob: case D::HBlob: case D::HBFile: return FieldKind::Blob;
    case D::SByte: case D::Int16: case D::Int32: case D::Byte: case D::UInt16:
        // autoInc matters only for these types; a 64-bit or UInt32 column stays LargeInt even when
        // it is set.
        return autoInc ? FieldKind::AutoInc : FieldKind::Integer;
    // UInt32 belongs here because its values reach 4294967295, beyond a signed 32-bit integer.
    case D::Int64: case D::UInt32: case D::UInt64: return FieldKind::LargeInt;
    case D::Single: case D::Double: case D::Extended: return FieldKind::Float;
    case D::Currency: return FieldKind::Currency;
    case D::BCD: return FieldKind::BCD;
    case D::FmtBCD: return FieldKind::FMTBcd;
    case D::GUID: return FieldKind::Guid;
    case D::TimeIntervalFull: case D::TimeIntervalYM: case D::TimeIntervalDS: return FieldKind::Interval;
    // Covers Unknown, the row, cursor and array references, and Object.
    default: return FieldKind::Unknown;
    }
}

StorageClass storageClassOf(FieldKind k)
{
    switch (k) {
    case FieldKind::Boolean: case FieldKind::Integer: case FieldKind::AutoInc: case FieldKind::LargeInt:
    // Dates and times are kept as integers, so this class alone does not show that a value is a
    // number; isNumberKind does.
    case FieldKind::Date: case FieldKind::Time: case FieldKind::DateTime: case FieldKind::TimeStamp:
        return StorageClass::Int;
    case FieldKind::Float: case FieldKind::Currency: case FieldKind::BCD: case FieldKind::FMTBcd:
        return StorageClass::Float;
    case FieldKind::Bytes: case FieldKind::Blob:
        return StorageClass::Bytes;
    default:
        // Takes the string and memo kinds, Guid, Interval and also Unknown.
        return StorageClass::Text;
    }
}

bool isTextKind(FieldKind k)
{
    switch (k) {
    case FieldKind::String: case FieldKind::FixedChar: case FieldKind::WideString: case FieldKind::FixedWideChar:
    case FieldKind::Memo: case FieldKind::WideMemo: case FieldKind::Guid: case FieldKind::Interval:
        return true;
    // Unknown is stored as text yet answers false here. Dates, Boolean, Bytes and Blob are neither
    // text nor number in these two tests.
    default:
        return false;
    }
}

bool isNumberKind(FieldKind k)
{
    switch (k) {
    case FieldKind::Integer: case FieldKind::AutoInc: case FieldKind::LargeInt: case FieldKind::Float:
    case FieldKind::Currency: case FieldKind::BCD: case FieldKind::FMTBcd:
        return true;
    default:
        return false;
    }
}
