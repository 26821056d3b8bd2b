#pragma once

#include <QDate>
#include <QString>

// The daily error log in the program folder: ErrorLog/yyyy-mm-dd.txt, UTF-16 little-endian
// with a byte-order mark, one line per failure:
//   [yyyy-mm-dd hh:mm:ss] [code] [n1_n2_n3] message CR LF
// The program never reads it. Writing never fails the caller: a line that cannot be
// written is lost. Calls from several threads are serialised.
void WriteErrorLog(int first, int second, int third, const QString &code, const QString &message);

// The file that holds the lines of a day.
QString ErrorLogFile(const QDate &day);

// The codes of the callers.
namespace ErrorCode {
inline const QString HttpGet = QStringLiteral("W_10001");
inline const QString UpdateCheck = QStringLiteral("U_10000");
inline const QString LinkTest = QStringLiteral("L_10000");
inline const QString ImportRow = QStringLiteral("C_10000");
} // namespace ErrorCode
