/*
 * Turns the server's command line into a ServerSettings. A default-constructed object supplies
 * both the defaults quoted in the help text and the values that stay when an option is absent. The
 * options are declared and registered first, then the line is parsed, then each value is checked
 * and copied in a fixed order, and the first bad one ends the work. Errors and a request for help
 * both come back as an empty optional with a text in *message; *helpAsked tells them apart.
 */
#include "server/store/ServerSettings.h"

#include <QCommandLineParser>

#include <limits>
#include <type_traits>

std::optional<ServerSettings> ServerSettings::fromArguments(const QStringList &arguments, QString *message,
                                                            bool *helpAsked)
{
    // Cleared before anything can fail, so the caller may read it after every return. Both
    // pointers may be null.
    if (helpAsked)
        *helpAsked = false;
    // Built before the options, because their descriptions quote its values as the defaults.
    ServerSettings s;
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Reference server of the delivery-note client."));
    const QCommandLineOption help = p.addHelpOption();
    // The option objects are kept as locals because the checks below ask the parser by object, so
    // each option's name is written only once.
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Address to listen on (default %1).").arg(s.host),
                                  QStringLiteral("address"));
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Port to listen on; 0 picks a free one (default %1).").arg(s.port),
        QStringLiteral("N"));
    const QCommandLineOption db(
        QStringLiteral("db"),
        QStringLiteral("SQLite database file, created with the schema when new (default %1).")
            .arg(s.databaseFile),
        QStringLiteral("file"));
    const QCommandLineOption demo(QStringLiteral("init-demo"),
                                  QStringLiteral("Fill the database with demo data."));
    const QCommandLineOption code(QStringLiteral("access-code"),
                                  QStringLiteral("Access code clients must send (default: none)."),
                                  QStringLiteral("text"));
    const QCommandLineOption pageSize(
        QStringLiteral("page-size"),
        QStringLiteral("Rows per page of a paged read (default %1).").arg(s.pageSize), QStringLiteral("N"));
    const QCommandLineOption build(
        QStringLiteral("build"),
        QStringLiteral("Build number reported to clients (default %1).").arg(s.buildNumber),
        QStringLiteral("N"));
    // Options must be registered before parse(), which rejects a name it does not know. A new
    // option needs a place in one of these lists as well as a check below.
    p.addOptions({host, port, db, demo, code, pageSize, build});
    const QCommandLineOption workers(
        QStringLiteral("workers"),
        QStringLiteral("Worker threads that answer requests (default %1).").arg(s.workerThreads),
        QStringLiteral("N"));
    const QCommandLineOption budget(
        QStringLiteral("time-budget"),
        QStringLiteral("Milliseconds the statements of one request may run (default %1).")
            .arg(s.timeBudgetMs),
        QStringLiteral("ms"));
    const QCommandLineOption maxBody(
        QStringLiteral("max-body"),
        QStringLiteral("Largest request body in bytes (default %1).").arg(s.maxBodyBytes),
        QStringLiteral("bytes"));
    const QCommandLineOption requestTimeout(
        QStringLiteral("request-timeout"),
        QStringLiteral("Milliseconds a request may take to arrive (default %1).").arg(s.requestTimeoutMs),
        QStringLiteral("ms"));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Connections held open at most (default %1).").arg(s.maxConnections),
        QStringLiteral("N"));
    const QCommandLineOption maxPerPeer(
        QStringLiteral("max-connections-per-address"),
        QStringLiteral("Connections from one address at most (default %1).").arg(s.maxConnectionsPerPeer),
        QStringLiteral("N"));
    p.addOptions({workers, budget, maxBody, requestTimeout, maxConnections, maxPerPeer});
    const QCommandLineOption demoAddress(
        QStringLiteral("site-demo-address"),
        QStringLiteral("Address /testip.html gives (default %1).").arg(s.siteDemoAddress),
        QStringLiteral("address"));
    const QCommandLineOption wanAddress(
        QStringLiteral("site-wan-address"),
        QStringLiteral("Address /api/getmywanip.php gives (default: the caller's)."),
        QStringLiteral("address"));
    const QCommandLineOption account(
        QStringLiteral("site-account"),
        QStringLiteral("A server address registered under an account name; repeatable."),
        QStringLiteral("name=address"));
    const QCommandLineOption updateVersion(
        QStringLiteral("update-version"),
        QStringLiteral("Version the update descriptor offers (default %1).").arg(s.updateVersion),
        QStringLiteral("N"));
    const QCommandLineOption updateVersionText(
        QStringLiteral("update-version-text"),
        QStringLiteral("Write the descriptor's version as a JSON string."));
    const QCommandLineOption updateTitle(QStringLiteral("update-title"),
                                         QStringLiteral("Title of the update."), QStringLiteral("text"));
    const QCommandLineOption updateContent(QStringLiteral("update-content"),
                                           QStringLiteral("Notes of the update."), QStringLiteral("text"));
    const QCommandLineOption updateProgram(QStringLiteral("update-program"),
                                           QStringLiteral("File served as the update program."),
                                           QStringLiteral("file"));
    const QCommandLineOption updateKey(
        QStringLiteral("update-key-file"),
        QStringLiteral("File holding the Ed25519 secret key (Base64) that signs the update program."),
        QStringLiteral("file"));
    const QCommandLineOption sntpPort(
        QStringLiteral("sntp-port"),
        QStringLiteral("Answer SNTP time requests on this UDP port of the host (default: none)."),
        QStringLiteral("N"));
    p.addOptions({demoAddress, wanAddress, account, updateVersion, updateVersionText, updateTitle,
                  updateContent, updateProgram, updateKey, sntpPort});

    // Every unsuccessful return after this point goes through here, so the half-filled settings
    // never reach the caller.
    auto fail = [&](const QString &why) -> std::optional<ServerSettings> {
        if (message)
            *message = why;
        return std::nullopt;
    };
    // parse() reports an error by its result, where QCommandLineParser::process() would print it
    // and end the process itself.
    if (!p.parse(arguments))
        return fail(p.errorText());
    // The server takes options only, so a stray word is an error. This comes before the help
    // check: "--help extra" gives the error text and leaves *helpAsked false.
    if (!p.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument: %1").arg(p.positionalArguments().first()));
    if (p.isSet(help)) {
        if (helpAsked)
            *helpAsked = true;
        // Help takes the same way out as an error, with the help text as the message; only
        // *helpAsked marks it as no mistake.
        return fail(p.helpText());
    }

    // A number option within [low, high] into `out`; false when it is not one.
    const auto number = [&p](const QCommandLineOption &option, qint64 low, qint64 high, auto &out) -> bool {
        // An absent option counts as success and leaves the default in place, without checking
        // that default against the range.
        if (!p.isSet(option))
            return true;
        bool ok = false;
        // Text that is not a whole decimal number, is empty or does not fit 64 bits clears ok.
        const qint64 n = p.value(option).toLongLong(&ok);
        if (!ok || n < low || n > high)
            return false;
        // The range is checked in 64 bits before the cast to the field's own type: port 70000 is
        // refused here, not cut down to fit. The reference is stripped because decltype of a
        // reference parameter is itself a reference type. On failure `out` is untouched.
        out = std::remove_reference_t<decltype(out)>(n);
        return true;
    };
    const auto bad = [&](const char *what, const QCommandLineOption &option) {
        // Both places are filled in one call, so a "%1" typed by the user as the value is shown as
        // it is and not replaced.
        return fail(QStringLiteral("Bad %1: %2").arg(QLatin1String(what), p.value(option)));
    };
    // As an upper bound it refuses nothing, since the number has already been read as a qint64.
    constexpr qint64 kAnyNumber = std::numeric_limits<qint64>::max();
    // Where an option that takes one value is given more than once, value() returns the last.
    if (p.isSet(host))
        s.host = p.value(host);
    if (!number(port, 0, 65535, s.port))
        return bad("port", port);
    if (p.isSet(db))
        s.databaseFile = p.value(db);
    // A plain switch: its presence is the value, so this assignment replaces the default either
    // way.
    s.initDemo = p.isSet(demo);
    if (p.isSet(code))
        s.accessCode = p.value(code);
    // Zero rows per page is refused, and the upper bound is the largest int.
    if (!number(pageSize, 1, std::numeric_limits<int>::max(), s.pageSize))
        return bad("page size", pageSize);
    if (!number(build, 0, kAnyNumber, s.buildNumber))
        return bad("build number", build);
    if (!number(workers, 1, 64, s.workerThreads))
        return bad("worker count", workers);
    // From a tenth of a second to one hour, in milliseconds; the request time-out below has the
    // same range.
    if (!number(budget, 100, 3'600'000, s.timeBudgetMs))
        return bad("time budget", budget);
    // 1LL << 34 is 17179869184 bytes, or 16 GiB. The LL matters: a 32-bit int cannot be shifted
    // that far.
    if (!number(maxBody, 1024, 1LL << 34, s.maxBodyBytes))
        return bad("body limit", maxBody);
    if (!number(requestTimeout, 100, 3'600'000, s.requestTimeoutMs))
        return bad("request time-out", requestTimeout);
    if (!number(maxConnections, 1, 1'000'000, s.maxConnections))
        return bad("connection limit", maxConnections);
    if (!number(maxPerPeer, 1, 1'000'000, s.maxConnectionsPerPeer))
        return bad("connection limit per address", maxPerPeer);
    if (p.isSet(demoAddress))
        s.siteDemoAddress = p.value(demoAddress);
    if (p.isSet(wanAddress))
        s.siteWanAddress = p.value(wanAddress);
    // values() gives every occurrence of the repeatable option, where value() would give one.
    for (const QString &entry : p.values(account)) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // The name must not be empty: "=host" has its sign at 0 and "host" gives -1, so both are
        // refused. An empty address, as in "name=", is accepted.
        if (eq <= 0)
            return fail(QStringLiteral("Bad site account: %1").arg(entry));
        // Split at the first sign only: "a=b=c" registers the address "b=c" under the name "a".
        s.siteAccounts.insert(entry.left(eq), entry.mid(eq + 1));
    }
    // The range is the whole of qint64, negative numbers included, so only text that is no such
    // number is refused.
    if (!number(updateVersion, std::numeric_limits<qint64>::min(), kAnyNumber, s.updateVersion))
        return bad("update version", updateVersion);
    s.updateVersionAsText = p.isSet(updateVersionText);
    if (p.isSet(updateTitle))
        s.updateTitle = p.value(updateTitle);
    if (p.isSet(updateContent))
        s.updateContent = p.value(updateContent);
    // Only the paths of the program and the key are stored here; neither file is opened, so a
    // wrong path does not show up as an argument error.
    if (p.isSet(updateProgram))
        s.updateProgramFile = p.value(updateProgram);
    if (p.isSet(updateKey))
        s.updateKeyFile = p.value(updateKey);
    if (!number(sntpPort, 0, 65535, s.sntpPort))
        return bad("SNTP port", sntpPort);
    // Reached only when every given option passed its check.
    return s;
}
