#pragma once

#include <QList>
#include <QString>

// The seventeen one-level dictionaries: caption, table, key field, the caption of their
// name field (the entry form's caption, its label and its empty-name message, the repeat
// text of an insert) and the condition that selects a kind's rows. Two kinds share
// aa_remark, told apart by typeflag.
struct DictionaryKind
{
    QString kindCaption;   // "客户区域"
    QString table;         // "aa_carea"
    QString keyField;      // "careaid"
    QString fieldCaption;  // "区域"
    QString listCondition; // "typeflag=0" for 单据备注, else empty
};

// In the order of the dictionary window's tree.
const QList<DictionaryKind> &DictionaryKinds();
// The kind of a caption; nullptr for none.
const DictionaryKind *DictionaryKindByCaption(const QString &kindCaption);
// The kind of a table that serves one kind only (not aa_remark); nullptr for none.
const DictionaryKind *DictionaryKindOfTable(const QString &table);
