/*
 * Finds and opens the manual in the program folder. All three functions share HelpFilePath, so the
 * check and the opening agree on the file.
 */
#include "shell/HelpFile.h"

#include "core/session/Session.h"
#include "core/session/WindowUtils.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString HelpFilePath()
{
    // The order is the preference: the .doc counts only when no .CHM is there.
    for (const QString &name : {QStringLiteral("/使用说明.CHM"), QStringLiteral("/使用说明.doc")}) {
        const QString path = session().AppDir + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

bool HelpFileExists()
{
    return !HelpFilePath().isEmpty();
}

void OpenHelpFile()
{
    const QString path = HelpFilePath();
    if (path.isEmpty()) {
        ShowInfo(QStringLiteral("使用说明文件不存在！"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
