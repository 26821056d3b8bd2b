#pragma once

#include <QString>

// The part of the text that begins at the 1-based index and has count characters (UTF-16
// units, as QString counts them). An index below 1 counts as 1; an index beyond the end or
// a count below 1 gives the empty text; a count that reaches beyond the end is cut there.
QString SubText(const QString &text, int index, int count);

// The text without its last character, used on built lists that end in a comma. A last
// character outside the Basic Multilingual Plane goes as a whole, never half of it.
QString DropLastChar(const QString &text);
