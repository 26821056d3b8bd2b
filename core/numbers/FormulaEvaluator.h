#pragma once

#include <QString>

// Evaluates the arithmetic text of a user formula once its named terms have been replaced
// by numbers: decimal numbers, + - * /, brackets of the shapes () [] {} (which close each
// other) and spaces. Products and quotients go before sums, left to right; a sign right
// after an operator or at the start belongs to the number behind it (1+2*-3 gives -5).
//
// The result is the formula itself when there is no operator to apply ("007" stays "007"),
// otherwise the value in NumberText::general form. Every intermediate result is carried in
// that form too, so precision beyond 15 significant digits is lost at each step. Failures
// come back as one of the texts beginning with "公式错误"; callers detect them by the result
// not reading as a number. Never throws.
QString CheckFormula(const QString &formula);
