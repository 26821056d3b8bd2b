#pragma once

#include <QString>

// The data types a dataset payload names for its columns, and the field kinds a memory
// table makes of them. Callers that turn values into SQL choose their form by the kind.
enum class FieldDataType : quint8 {
    Unknown, Boolean, SByte, Int16, Int32, Int64, Byte, UInt16, UInt32, UInt64,
    Single, Double, Extended, Currency, BCD, FmtBCD,
    Date, Time, DateTime, DateTimeStamp, TimeIntervalFull, TimeIntervalYM, TimeIntervalDS,
    AnsiString, Memo, HMemo, WideString, WideMemo, XML, WideHMemo,
    ByteString, Blob, HBlob, HBFile, GUID,
    RowSetRef, CursorRef, RowRef, ArrayRef, ParentRowRef, Object
};

enum class FieldKind : quint8 {
    Unknown, String, FixedChar, WideString, FixedWideChar, Memo, WideMemo,
    Date, Time, DateTime, TimeStamp, Boolean, Bytes, Blob,
    Integer, AutoInc, LargeInt, Float, Currency, BCD, FMTBcd, Guid, Interval
};

// How a memory table keeps the values of a kind.
enum class StorageClass : quint8 { Int, Float, Text, Bytes };

// Longest text a plain string field holds; longer columns become memo fields.
constexpr int kMaxStringFieldSize = 32767;

FieldDataType fieldDataTypeFromName(QStringView name, bool *ok = nullptr);
QString fieldDataTypeName(FieldDataType t);
FieldKind fieldKindFor(FieldDataType t, bool fixedLen, int size, bool autoInc);
StorageClass storageClassOf(FieldKind k);
bool isTextKind(FieldKind k);
bool isNumberKind(FieldKind k);
