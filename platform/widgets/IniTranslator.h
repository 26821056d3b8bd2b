#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

// Texts of the controls' own captions from an INI file, one section per locale number
// (2052 for Chinese, PRC). Each line of the section names the control class that shows the
// text, the text as the control has it, and its replacement:
//   [2052]
//   QLineEdit|&Copy=复制(&C)
//   QDialogButtonBox|Cancel=取消
// "\n", "\t" and "\\" stand for a line break, a tab and a backslash; lines starting with
// ";" or "#" are comments. The file is UTF-8, or UTF-16 with its byte-order mark.
// Installed on the application, it answers before Qt's own translations.
class IniTranslator : public QTranslator
{
    Q_OBJECT
public:
    explicit IniTranslator(QObject *parent = nullptr);

    // Reads the section of the locale; false when the file cannot be read or has no such
    // section (the translator then answers nothing).
    bool loadFile(const QString &fileName, int locale);
    qsizetype count() const { return m_texts.size(); }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return m_texts.isEmpty(); }

private:
    QHash<QString, QString> m_texts; // "class|text" -> replacement
};
