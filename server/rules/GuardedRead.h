#pragma once

#include "server/sql/SqlTranslator.h"

#include <QString>
#include <QStringView>

#include <functional>

// A read that a guard narrows to the rows the sender may see: the guarded table or view
// must be the one table of the read ("t", "t a" or "t as a") and named nowhere else in
// its fragments, so that the guard's filter on it cannot be got round.
class GuardedRead
{
public:
    using IsName = std::function<bool(const QString &word)>;
    enum class Use
    {
        None,      // the fragments do not name it
        One,       // the one table of the read
        Elsewhere, // named anywhere else: refuse
    };

    // Whether the fragment names it outside string literals.
    static bool names(QStringView fragment, const IsName &isName);
    // How the fragments use it; for One, *qualifier is the quoted name its columns go by.
    static Use use(const SqlTranslator::ReadFragments &fragments, const IsName &isName, QString *qualifier);
    // Adds the filter to the read's condition.
    static void narrow(SqlTranslator::Read &read, const QString &filter);
};
