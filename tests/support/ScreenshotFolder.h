#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QPixmap;
class QSize;
class QWidget;

// Where a test's pictures of its windows go, and the check of each one taken. With the
// environment variable set they are kept where it says, for a person to look at (under Xvfb,
// QT_QPA_PLATFORM=xcb, they are drawn as a desktop draws them); without it they go to a
// temporary folder removed with this object. Every picture must have been saved, have the
// size of what was grabbed and not be of one colour: the window drew something. A failure
// names the picture's file.
class ScreenshotFolder
{
public:
    // The variable names a folder: each picture is saved there as its name and ".png".
    static ScreenshotFolder fromFolderVariable(const char *variable);
    // The variable names a file ("shots/sale.png"): the picture named "" is that file, the
    // others are named after it ("-new": "shots/sale-new.png"). Unset, the file is `unsetName`
    // in a temporary folder.
    static ScreenshotFolder fromFileVariable(const char *variable, const QString &unsetName);

    // Grabs the widget once the events pending are handled, saves and checks the picture.
    void take(QWidget *widget, const QString &name);
    // The same for the whole primary screen: a popup is a window of its own.
    void takeScreen(const QString &name);

    // Where the picture of that name goes.
    QString filePath(const QString &name) const;

private:
    ScreenshotFolder() = default;
    void saveAndCheck(const QPixmap &grabbed, const QSize &expected, const QString &name) const;

    std::unique_ptr<QTemporaryDir> m_temporary;
    QString m_folder;
    QString m_stem;                            // before each name
    QString m_suffix = QStringLiteral(".png"); // after it
};
