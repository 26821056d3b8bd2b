#pragma once

#include <QMetaType>
#include <QString>

// The identity of one attachment as its thumbnail keeps it: open, download, edit and
// delete read it from the thumbnail, never from the list table's current row. Ids and
// flags as decimal texts, defaultflag "-1" (set) or "0".
struct ThumbRecord
{
    QString picfileid;
    QString referbilltype;
    QString refermasterid;
    QString referdetailid;
    QString filename;
    QString username;
    QString showflag;
    QString defaultflag;
    QString filetype;

    bool isPicture() const { return showflag == u"1"; }
};

Q_DECLARE_METATYPE(ThumbRecord)
