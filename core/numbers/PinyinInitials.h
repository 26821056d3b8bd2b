#pragma once

#include <QByteArray>
#include <QString>

// The search code of a name: the pinyin initial of every GB2312 Chinese character as a
// capital letter, everything else unchanged (中国 gives ZG, 张三abc gives ZSabc, 1号 1H).
// Works on the GBK codes of the text, so no dictionary is needed.

// The empty text for the empty text; otherwise the text is encoded in GBK, converted by
// PinyinInitialsGb and decoded. A character that GBK cannot encode stays as it is.
QString PinyinInitials(const QString &text);

// The conversion on GBK bytes: a two-byte GB2312 character (both bytes 0xA1 or above)
// becomes its letter (level 1 from the boundary table, level 2 from the letter table; a
// few level-2 characters give "["); symbols, full-width forms and unused positions stay as
// they are; a GBK character outside GB2312 (a lead byte 0x81 to 0xFE with a trail byte
// below 0xA1) stays whole; every other byte is copied.
QByteArray PinyinInitialsGb(const QByteArray &gbk);
